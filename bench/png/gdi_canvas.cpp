/*
 * Wraps a GDI memory DC and a top-down 32-bit DIB section, so that test screens can be drawn with
 * ordinary GDI calls and read back as RGBA. The constructor creates both and links them. Each
 * drawing method creates its own brush or pen for that one call and selects it only while drawing.
 * Fonts are kept per face, height and weight. Direct writes through bits() must come after a
 * GdiFlush so that queued GDI drawing has already reached the pixels.
 */
#include "gdi_canvas.hpp"

#include <stdexcept>

namespace frameloft::bench {

Canvas::Canvas(int width, int height)
    : width_(width)
    , height_(height)
{
    BITMAPINFO info {};
    // A negative height makes the DIB top-down, so row 0 of bits_ is the top row, as in RgbaImage;
    // at 32 bits a pixel the rows need no padding.
    info.bmiHeader = { .biSize = sizeof(BITMAPINFOHEADER),
        .biWidth = width,
        .biHeight = -height,
        .biPlanes = 1,
        .biBitCount = 32,
        .biCompression = BI_RGB,
        .biSizeImage = 0,
        .biXPelsPerMeter = 0,
        .biYPelsPerMeter = 0,
        .biClrUsed = 0,
        .biClrImportant = 0 };
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    dc_.reset(CreateCompatibleDC(nullptr));
    if (!dc_ || !bitmap_)
        throw std::runtime_error("cannot create a drawing surface");
    bits_ = static_cast<uint8_t*>(bits);
    // Stays selected for the canvas's life: the DC is deleted before the bitmap.
    SelectObject(dc_.get(), bitmap_.get());
    // Text cells get no background fill, so text over bars and gradients keeps what is underneath.
    SetBkMode(dc_.get(), TRANSPARENT);
}

void Canvas::fill(RECT rect, COLORREF colour)
{
    UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc(), &rect, brush.get());
}

void Canvas::frame(RECT rect, COLORREF colour)
{
    UniqueBrush brush(CreateSolidBrush(colour));
    FrameRect(dc(), &rect, brush.get());
}

void Canvas::line(int x0, int y0, int x1, int y1, COLORREF colour, int width)
{
    UniquePen pen(CreatePen(PS_SOLID, width, colour));
    // Declared after the pen, so this is destroyed before the pen is.
    auto selected = select_into(dc(), pen.get());
    MoveToEx(dc(), x0, y0, nullptr);
    LineTo(dc(), x1, y1);
}

void Canvas::vertical_gradient(RECT rect, COLORREF top, COLORREF bottom)
{
    int h = rect.bottom - rect.top;
    for (int y = 0; y < h; ++y) {
        auto mix = [&](int shift) {
            int a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
            // Blends one channel linearly. Dividing by h - 1 makes the last row exactly bottom,
            // and a one-row rect divides by 1 instead of 0. Example: 0 to 255 over 256 rows gives
            // 128 at row 128.
            return a + (b - a) * y / (h > 1 ? h - 1 : 1);
        };
        fill({ rect.left, rect.top + y, rect.right, rect.top + y + 1 }, RGB(mix(0), mix(8), mix(16)));
    }
}

void Canvas::ellipse(RECT rect, COLORREF fill_colour, COLORREF outline)
{
    UniqueBrush brush(CreateSolidBrush(fill_colour));
    UniquePen pen(CreatePen(PS_SOLID, 1, outline));
    auto b = select_into(dc(), brush.get());
    auto p = select_into(dc(), pen.get());
    Ellipse(dc(), rect.left, rect.top, rect.right, rect.bottom);
}

void Canvas::round_rect(RECT rect, int radius, COLORREF fill_colour, COLORREF outline)
{
    UniqueBrush brush(CreateSolidBrush(fill_colour));
    UniquePen pen(CreatePen(PS_SOLID, 1, outline));
    auto b = select_into(dc(), brush.get());
    auto p = select_into(dc(), pen.get());
    RoundRect(dc(), rect.left, rect.top, rect.right, rect.bottom, radius, radius);
}

HFONT Canvas::font(std::wstring_view face, int height, int weight)
{
    auto key = std::tuple { std::wstring(face), height, weight };
    auto found = fonts_.find(key);
    if (found != fonts_.end())
        return found->second.get();
    LOGFONTW logfont {};
    // A negative height asks GDI for that character height rather than cell height.
    logfont.lfHeight = -height;
    logfont.lfWeight = weight;
    logfont.lfCharSet = DEFAULT_CHARSET;
    logfont.lfQuality = CLEARTYPE_QUALITY;
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed struct keeps a terminator.
    face.copy(logfont.lfFaceName, LF_FACESIZE - 1);
    return fonts_.emplace(key, UniqueFont(CreateFontIndirectW(&logfont))).first->second.get();
}

int Canvas::text(int x, int y, std::wstring_view text, std::wstring_view face, int height, COLORREF colour, int weight)
{
    auto selected = select_into(dc(), font(face, height, weight));
    SetTextColor(dc(), colour);
    TextOutW(dc(), x, y, text.data(), int(text.size()));
    SIZE size {};
    GetTextExtentPoint32W(dc(), text.data(), int(text.size()), &size);
    // Callers add this width to x to lay out runs of text side by side.
    return size.cx;
}

RgbaImage Canvas::image()
{
    GdiFlush();
    RgbaImage out { uint32_t(width_), uint32_t(height_), std::vector<uint8_t>(size_t(width_) * height_ * 4) };
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        // Swaps B and R; alpha is set to 255 because the fourth byte of a BI_RGB pixel carries
        // none.
        out.pixels[i] = bits_[i + 2];
        out.pixels[i + 1] = bits_[i + 1];
        out.pixels[i + 2] = bits_[i];
        out.pixels[i + 3] = 255;
    }
    return out;
}

} // namespace frameloft::bench
