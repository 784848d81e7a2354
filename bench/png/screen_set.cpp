/*
 * Draws five synthetic screens for the PNG benchmark: two sizes of an application window, a
 * terminal, a photograph and a dialog. Flat areas, lines, gradients and text go through Canvas.
 * Photo-like areas are written straight into its BGRX pixels by paint_photo, using smoothed value
 * noise summed over octaves plus Gaussian grain, always after a GdiFlush. Every random choice
 * comes from a fixed-seed mt19937, so each call makes the same layout and text. Each screen ends
 * by converting the canvas to RGBA with image().
 */
#include "screen_set.hpp"

#include "gdi_canvas.hpp"

#include <array>
#include <cmath>
#include <random>

namespace frameloft::bench {
namespace {

constexpr std::wstring_view ui_face = L"DejaVu Sans";
constexpr std::wstring_view mono_face = L"DejaVu Sans Mono";

// The vocabulary that sentence() draws from.
constexpr std::array<std::wstring_view, 40> words { L"capture", L"region", L"window", L"settings", L"upload",
    L"encoder", L"frame", L"buffer", L"palette", L"return", L"const", L"auto", L"struct", L"result", L"error", L"image",
    L"width", L"height", L"pixels", L"value", L"thread", L"queue", L"handle", L"device", L"context", L"bitmap",
    L"stream", L"format", L"layout", L"filter", L"index", L"colour", L"offset", L"record", L"status", L"service",
    L"request", L"config", L"monitor", L"screen" };

// Joins count words with single spaces, each picked by random() % 40; count 0 gives an empty
// string. The generator is taken by reference, so the caller's sequence moves on.
std::wstring sentence(std::mt19937& random, int count)
{
    std::wstring out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += L' ';
        out += words[random() % words.size()];
    }
    return out;
}

// Smooth value noise in [0, 1], summed over octaves.
double value_noise(double x, double y, uint32_t seed)
{
    // Hashes an integer grid point and the seed to a value in [0, 1]; dividing by 2^32 - 1 lets
    // both ends be reached.
    auto lattice = [seed](int xi, int yi) {
        uint32_t h = uint32_t(xi) * 374761393u + uint32_t(yi) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return double(h ^ (h >> 16)) / 4294967295.0;
    };
    // floor, not truncation, so a negative coordinate falls into the cell below it.
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    double fx = x - xi, fy = y - yi;
    // The fade 3t² - 2t³ keeps 0.5 at 0.5 but has zero slope at cell edges, so the blend shows no
    // creases along grid lines.
    fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
    // Blends across x on the upper and lower edges of the cell, then across y between the two.
    double top = lattice(xi, yi) + (lattice(xi + 1, yi) - lattice(xi, yi)) * fx;
    double bottom = lattice(xi, yi + 1) + (lattice(xi + 1, yi + 1) - lattice(xi, yi + 1)) * fx;
    return top + (bottom - top) * fy;
}

double fractal_noise(double x, double y, uint32_t seed)
{
    double sum = 0, amplitude = 0.5;
    // Five octaves, each with double the frequency and half the amplitude, and a different seed
    // per octave so the layers do not line up.
    for (int octave = 0; octave < 5; ++octave, x *= 2, y *= 2, amplitude /= 2)
        sum += amplitude * value_noise(x, y, seed + octave);
    // The amplitudes sum to 0.96875, so dividing by 0.97 stretches the sum to nearly [0, 1].
    return sum / 0.97;
}

uint8_t clamp_byte(double v)
{
    // Clamps, then truncates: -3 gives 0, 255.7 gives 255, 12.9 gives 12.
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A landscape photograph: sky with clouds, hills, grass and sensor noise.
void paint_photo(uint8_t* bgrx, int width, int height, int left, int top, int stride, uint32_t seed)
{
    // Grain is seeded too, so the noise is the same on every call; its standard deviation is 3
    // levels per channel.
    std::mt19937 grain(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = double(x) / width, v = double(y) / height;
            // The horizon sits at 0.55 of the height, moved up to 0.12 either way per column; (n -
            // 0.5) * 2 maps the noise to [-1, 1]. Noise 0.75 gives 0.55 + 0.12 × 0.5 = 0.61.
            double horizon = 0.55 + 0.12 * (fractal_noise(u * 3, 0.5, seed) - 0.5) * 2;
            double r, g, b;
            if (v < horizon) {
                // Cloud appears only where the noise passes 0.45, and the excess is scaled by 2.2
                // to brighten the sky.
                double cloud = std::max(0.0, fractal_noise(u * 6, v * 12, seed + 9) - 0.45) * 2.2;
                r = 90 + 80 * v + 160 * cloud, g = 140 + 60 * v + 110 * cloud, b = 220 + 20 * v + 30 * cloud;
            } else {
                // The ground uses high-frequency noise for texture, and shade runs from 0 at the
                // horizon to 1 at the bottom, darkening red and green.
                double t = fractal_noise(u * 40, v * 40, seed + 17), shade = (v - horizon) / (1 - horizon);
                r = 60 + 70 * t - 30 * shade, g = 110 + 80 * t - 20 * shade, b = 40 + 30 * t;
            }
            // left, top and stride, in pixels, place the rectangle inside a larger BGRX buffer.
            // Only B, G and R are written, since image() sets alpha itself.
            uint8_t* p = bgrx + (size_t(top + y) * stride + left + x) * 4;
            p[2] = clamp_byte(r + noise(grain)), p[1] = clamp_byte(g + noise(grain)),
            p[0] = clamp_byte(b + noise(grain));
        }
}

void paint_toolbar_icon(Canvas& c, int x, int y, int size, int kind)
{
    static constexpr COLORREF colours[] = { RGB(52, 120, 220), RGB(230, 160, 40), RGB(60, 170, 90), RGB(200, 60, 60),
        RGB(120, 90, 200), RGB(40, 160, 170) };
    // Colour cycles every 6 kinds and shape every 3, so kinds 0 and 3 share a shape but not a
    // colour.
    COLORREF colour = colours[kind % 6];
    switch (kind % 3) {
    case 0:
        c.round_rect({ x, y, x + size, y + size }, size / 4, colour, RGB(40, 40, 40));
        break;
    case 1:
        c.ellipse({ x, y, x + size, y + size }, colour, RGB(60, 60, 60));
        break;
    default:
        // The gradient shape fills the lower three-quarters of the square.
        c.vertical_gradient({ x, y + size / 4, x + size, y + size }, colour, RGB(250, 250, 250));
        c.frame({ x, y + size / 4, x + size, y + size }, RGB(90, 90, 90));
        break;
    }
}

// An IDE-like application window filling the screen, at s times 96 DPI.
RgbaImage application_screen(int width, int height, int s)
{
    Canvas c(width, height);
    // Fixed seed: both sizes of the screen get the same sequence of choices, at their own scale.
    std::mt19937 random(42);
    // Every measure scales with s; at s = 2 the title bar is 64 pixels high.
    int title = 32 * s, menu = 24 * s, toolbar = 36 * s, status = 24 * s, taskbar = 40 * s;
    // At 1920 × 1080 with s = 1 the body runs from row 92 to row 1016.
    int body_top = title + menu + toolbar, body_bottom = height - taskbar - status;
    c.fill({ 0, 0, width, height }, RGB(255, 255, 255));
    c.fill({ 0, 0, width, title }, RGB(32, 32, 36));
    c.text(12 * s, 8 * s, L"frameloft - screen_set.cpp - Editor", ui_face, 13 * s, RGB(230, 230, 230));
    // Three caption glyphs, 46 * s apart, counted from the right edge.
    for (int i = 0; i < 3; ++i)
        c.text(width - (3 - i) * 46 * s + 16 * s, 7 * s,
            i == 2  ? L"\u2715"
                : i ? L"\u25a1"
                    : L"\u2013",
            ui_face, 13 * s, RGB(220, 220, 220));
    c.fill({ 0, title, width, title + menu }, RGB(243, 243, 243));
    int x = 8 * s;
    // Each menu item starts after the measured width of the one before plus an 18 * s gap.
    for (auto item : { L"File", L"Edit", L"View", L"Project", L"Build", L"Debug", L"Tools", L"Window", L"Help" })
        x += c.text(x, title + 5 * s, item, ui_face, 12 * s, RGB(20, 20, 20)) + 18 * s;
    c.vertical_gradient({ 0, title + menu, width, body_top }, RGB(250, 250, 250), RGB(228, 230, 235));
    // 22 icons 30 * s apart, with an extra 12 * s gap after every group of five (i / 5).
    for (int i = 0; i < 22; ++i)
        paint_toolbar_icon(c, 10 * s + i * 30 * s + (i / 5) * 12 * s, title + menu + 9 * s, 18 * s, i);
    c.line(0, body_top - 1, width, body_top - 1, RGB(200, 200, 205));

    // Explorer tree.
    int side = 280 * s;
    c.fill({ 0, body_top, side, body_bottom }, RGB(246, 247, 249));
    c.line(side, body_top, side, body_bottom, RGB(210, 210, 215));
    // Tree rows are 22 * s apart until 20 * s above the body bottom. A random depth from 0 to 3
    // indents by 16 * s; odd depths get a yellow box and no extension. Row 7 is highlighted.
    for (int row = 0, y = body_top + 8 * s; y < body_bottom - 20 * s; ++row, y += 22 * s) {
        int depth = int(random() % 4);
        if (row == 7)
            c.fill({ 0, y - 2 * s, side, y + 19 * s }, RGB(204, 228, 247));
        c.fill({ 14 * s + depth * 16 * s, y + 3 * s, 28 * s + depth * 16 * s, y + 14 * s },
            depth % 2 ? RGB(240, 200, 80) : RGB(110, 150, 210));
        c.text(34 * s + depth * 16 * s, y, sentence(random, 1) + (depth % 2 ? L"" : L".cpp"), ui_face, 12 * s,
            RGB(30, 30, 30));
    }

    // Code editor with line numbers and syntax colours.
    int editor_right = width - 420 * s;
    int output_top = body_bottom - 220 * s;
    c.fill({ side + 1, body_top, side + 56 * s, output_top }, RGB(248, 248, 248));
    static constexpr COLORREF syntax[]
        = { RGB(0, 0, 255), RGB(43, 145, 175), RGB(163, 21, 21), RGB(0, 128, 0), RGB(30, 30, 30), RGB(111, 0, 138) };
    // Line numbers are always drawn; one line in seven has no code. Tokens stop at their random
    // count or 80 * s before the editor's right edge, and the last one gets a semicolon.
    for (int line = 1, y = body_top + 6 * s; y < output_top - 18 * s; ++line, y += 19 * s) {
        c.text(side + 10 * s, y, std::to_wstring(line), mono_face, 12 * s, RGB(140, 140, 140));
        // Indent of 0, 4, 8 or 12 columns at 8 * s pixels each.
        int indent = int(random() % 4) * 4, tx = side + 66 * s + indent * 8 * s;
        if (random() % 7 == 0)
            continue;
        for (int token = 0, count = 2 + int(random() % 6); token < count && tx < editor_right - 80 * s; ++token)
            tx += c.text(tx, y, sentence(random, 1) + (token + 1 == count ? L";" : L""), mono_face, 12 * s,
                      syntax[random() % 6])
                + 8 * s;
    }
    // Output panel.
    c.fill({ side + 1, output_top, editor_right, body_bottom }, RGB(250, 250, 250));
    c.fill({ side + 1, output_top, editor_right, output_top + 26 * s }, RGB(236, 238, 242));
    c.text(side + 12 * s, output_top + 6 * s, L"Output   Problems   Terminal", ui_face, 12 * s, RGB(40, 40, 40),
        FW_SEMIBOLD);
    // Output lines are 17 * s apart, and about one in nine is red.
    for (int y = output_top + 32 * s; y < body_bottom - 16 * s; y += 17 * s)
        c.text(side + 12 * s, y, L"[build] " + sentence(random, 6 + int(random() % 6)), mono_face, 11 * s,
            random() % 9 == 0 ? RGB(200, 40, 40) : RGB(60, 60, 60));

    // Properties table with a picture preview.
    c.fill({ editor_right, body_top, width, body_bottom }, RGB(255, 255, 255));
    c.line(editor_right, body_top, editor_right, body_bottom, RGB(210, 210, 215));
    c.vertical_gradient(
        { editor_right + 1, body_top, width, body_top + 28 * s }, RGB(245, 246, 248), RGB(225, 228, 233));
    c.text(editor_right + 12 * s, body_top + 7 * s, L"Name", ui_face, 12 * s, RGB(30, 30, 30), FW_BOLD);
    c.text(editor_right + 200 * s, body_top + 7 * s, L"Value", ui_face, 12 * s, RGB(30, 30, 30), FW_BOLD);
    // Header plus 24 rows of 22 * s; at s = 1 that is 92 + 28 + 528 = 648.
    int table_bottom = body_top + 28 * s + 24 * 22 * s;
    for (int row = 0; row < 24; ++row) {
        int y = body_top + 28 * s + row * 22 * s;
        if (row % 2)
            c.fill({ editor_right + 1, y, width, y + 22 * s }, RGB(245, 247, 250));
        c.line(editor_right + 190 * s, y, editor_right + 190 * s, y + 22 * s, RGB(225, 225, 230));
        c.text(editor_right + 12 * s, y + 4 * s, sentence(random, 2), ui_face, 12 * s, RGB(40, 40, 40));
        c.text(editor_right + 200 * s, y + 4 * s, std::to_wstring(random() % 100000), ui_face, 12 * s, RGB(0, 90, 160));
    }
    // The photo is cut to the space left above the status bar and skipped when none is left. At
    // 1080 it starts at row 664 with height min(240, 336) = 240.
    int photo_top = table_bottom + 16 * s, photo_height = std::min(240 * s, body_bottom - photo_top - 16 * s);
    if (photo_height > 0) {
        // Queued GDI drawing must land before the direct writes, or it could later paint over
        // them.
        GdiFlush();
        // Starts 20 * s into the panel and is 380 * s wide, so at 1920 it spans x 1520 to 1900 and
        // ends 20 * s from the right edge; the stride is the canvas width.
        paint_photo(c.bits(), 380 * s, photo_height, editor_right + 20 * s, photo_top, width, 3);
    }

    // Status bar and task bar.
    c.fill({ 0, body_bottom, width, body_bottom + status }, RGB(0, 122, 204));
    c.text(10 * s, body_bottom + 5 * s, L"Ready    Ln 42, Col 17    Spaces: 4    UTF-8    CRLF    C++", ui_face, 12 * s,
        RGB(255, 255, 255));
    c.fill({ 0, height - taskbar, width, height }, RGB(28, 32, 40));
    // Nine taskbar icons 46 * s apart, starting 200 * s left of centre, with kinds 3 to 11.
    for (int i = 0; i < 9; ++i)
        paint_toolbar_icon(c, width / 2 - 200 * s + i * 46 * s, height - taskbar + 8 * s, 24 * s, i + 3);
    c.text(width - 90 * s, height - taskbar + 4 * s, L"14:32", ui_face, 12 * s, RGB(240, 240, 240));
    c.text(width - 100 * s, height - taskbar + 21 * s, L"2024-05-17", ui_face, 12 * s, RGB(240, 240, 240));
    return c.image();
}

// A terminal full of coloured log output.
RgbaImage terminal_screen(int width, int height)
{
    Canvas c(width, height);
    // Its own fixed seed; the terminal's sizes are in plain pixels, not scaled.
    std::mt19937 random(7);
    c.fill({ 0, 0, width, height }, RGB(12, 12, 12));
    c.fill({ 0, 0, width, 30 }, RGB(44, 44, 44));
    c.text(12, 7, L"user@build: ~/frameloft", ui_face, 13, RGB(220, 220, 220));
    static constexpr COLORREF levels[] = { RGB(204, 204, 204), RGB(204, 204, 204), RGB(19, 161, 14), RGB(193, 156, 0),
        RGB(197, 15, 31), RGB(58, 150, 221) };
    // A line every 18 pixels. About one in six is a prompt made of runs placed one after another
    // by their returned widths.
    for (int y = 36; y < height - 18; y += 18) {
        int x = 8;
        if (random() % 6 == 0) {
            x += c.text(x, y, L"user@build", mono_face, 14, RGB(22, 198, 12), FW_BOLD);
            x += c.text(x, y, L":", mono_face, 14, RGB(204, 204, 204));
            x += c.text(x, y, L"~/frameloft", mono_face, 14, RGB(59, 120, 255), FW_BOLD);
            c.text(x, y, L"$ ninja -C build " + sentence(random, 2), mono_face, 14, RGB(204, 204, 204));
            continue;
        }
        // A build counter from 100 to 999, in grey, before the message.
        x += c.text(x, y, L"[" + std::to_wstring(random() % 900 + 100) + L"/987] ", mono_face, 14, RGB(150, 150, 150));
        // The first two level colours are the same grey, so a third of the lines are grey.
        c.text(x, y, sentence(random, 4 + int(random() % 10)), mono_face, 14, levels[random() % 6]);
    }
    return c.image();
}

RgbaImage photo_screen(int width, int height)
{
    Canvas c(width, height);
    // The whole canvas is painted directly, so queued GDI work is flushed first.
    GdiFlush();
    paint_photo(c.bits(), width, height, 0, 0, width, 11);
    return c.image();
}

// A message box over a strip of desktop.
RgbaImage dialog_screen(int width, int height)
{
    // Laid out by fixed offsets from the edges, so it suits sizes close to 420 × 170.
    Canvas c(width, height);
    c.fill({ 0, 0, width, height }, RGB(240, 240, 240));
    c.fill({ 0, 0, width, 30 }, RGB(255, 255, 255));
    c.text(10, 8, L"Frameloft", ui_face, 12, RGB(0, 0, 0));
    c.text(width - 30, 6, L"\u2715", ui_face, 13, RGB(60, 60, 60));
    c.frame({ 0, 0, width, height }, RGB(120, 120, 120));
    c.fill({ 1, 30, width - 1, height - 50 }, RGB(255, 255, 255));
    c.ellipse({ 22, 52, 54, 84 }, RGB(0, 103, 192), RGB(0, 80, 160));
    c.text(35, 56, L"i", ui_face, 20, RGB(255, 255, 255), FW_BOLD);
    c.text(72, 52, L"The screenshot was uploaded and its link", ui_face, 12, RGB(0, 0, 0));
    c.text(72, 70, L"was copied to the clipboard.", ui_face, 12, RGB(0, 0, 0));
    for (int i = 0; i < 2; ++i) {
        // Two 82-pixel buttons 92 apart; at width 420 they span x 230 to 312 and 322 to 404.
        RECT button { width - 190 + i * 92, height - 38, width - 108 + i * 92, height - 12 };
        c.fill(button, i ? RGB(225, 225, 225) : RGB(229, 241, 251));
        c.frame(button, i ? RGB(173, 173, 173) : RGB(0, 120, 215));
        c.text(button.left + 24, button.top + 6, i ? L"Close" : L"Open", ui_face, 12, RGB(0, 0, 0));
    }
    return c.image();
}

} // namespace

// Every call draws all five screens again, in this fixed order, which is also the order png_bench
// prints them in; the last is the application at s = 2.
std::vector<NamedImage> built_in_screens()
{
    std::vector<NamedImage> set;
    set.push_back({ "ui-1920x1080", application_screen(1920, 1080, 1) });
    set.push_back({ "terminal-1600x900", terminal_screen(1600, 900) });
    set.push_back({ "photo-1280x720", photo_screen(1280, 720) });
    set.push_back({ "dialog-420x170", dialog_screen(420, 170) });
    set.push_back({ "ui-3840x2160", application_screen(3840, 2160, 2) });
    return set;
}

} // namespace frameloft::bench
