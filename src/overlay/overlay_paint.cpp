#include "overlay/overlay_paint.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"

#include <string>

namespace frameloft {
namespace {

struct ToolbarButton {
    ToolbarHover part;
    int32_t left; // offsets from the toolbar's left edge, right exclusive
    int32_t right;
    std::string_view text;
    COLORREF text_colour;
    COLORREF fill;
    COLORREF fill_hovered;
    COLORREF frame;
    COLORREF frame_hovered;
};

constexpr ToolbarButton toolbar_buttons[] = {
    { ToolbarHover::Snap, 5, 85, "\U0001F4F7 Snap", 0xFFFFFF, 0x1E491A, 0x2B6324, 0x32A829, 0x4AE03E },
    { ToolbarHover::Video, 90, 175, "\U0001F3A5 Video", 0xFFFFFF, 0x0A4570, 0x0E609C, 0x1B8BD1, 0x21A5FA },
    { ToolbarHover::Cancel, 180, 255, "\u2715 Cancel", 0xE0E0E0, 0x1E1C7E, 0x2B28B8, 0x302DB8, 0x4541FF },
};

constexpr COLORREF black = 0x000000;
constexpr COLORREF cyan = 0xFFFF00;
constexpr COLORREF toolbar_fill = 0x181412;
constexpr COLORREF toolbar_frame = 0x3A3A3A;

void fill(HDC dc, RECT rectangle, COLORREF colour)
{
    const UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &rectangle, brush.get());
}

void frame(HDC dc, RECT rectangle, COLORREF colour)
{
    const UniqueBrush brush(CreateSolidBrush(colour));
    FrameRect(dc, &rectangle, brush.get());
}

// A 4-pixel border: one black pixel outside the rectangle, two cyan and one black inside.
void paint_frame(HDC dc, const Box& r)
{
    frame(dc, { r.left - 1, r.top - 1, r.right + 1, r.bottom + 1 }, black);
    frame(dc, { r.left, r.top, r.right, r.bottom }, cyan);
    frame(dc, { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 }, cyan);
    frame(dc, { r.left + 2, r.top + 2, r.right - 2, r.bottom - 2 }, black);
}

void paint_toolbar(HDC dc, int32_t left, int32_t top, ToolbarHover hover)
{
    fill(dc, { left, top, left + TOOLBAR_WIDTH, top + TOOLBAR_HEIGHT }, toolbar_fill);
    frame(dc, { left, top, left + TOOLBAR_WIDTH, top + TOOLBAR_HEIGHT }, toolbar_frame);

    const UniqueFont font(CreateFontW(15, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, L"Segoe UI"));
    const auto selected = select_into(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    for (const ToolbarButton& button : toolbar_buttons) {
        const bool hovered = hover == button.part;
        SetTextColor(dc, button.text_colour);
        draw_toolbar_button(dc, { left + button.left, top + 5, left + button.right, top + 35 },
            hovered ? button.fill_hovered : button.fill, hovered ? button.frame_hovered : button.frame, button.text);
    }
}

} // namespace

VirtualScreen virtual_screen()
{
    return { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
}

void draw_toolbar_button(HDC dc, RECT rectangle, COLORREF fill_colour, COLORREF frame_colour, std::string_view text)
{
    fill(dc, rectangle, fill_colour);
    frame(dc, rectangle, frame_colour);
    const std::wstring wide = to_wide(text);
    RECT text_rectangle = rectangle;
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text_rectangle, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void paint_overlay(HWND window, const OverlayState& state)
{
    const PaintDc paint(window);
    if (!paint)
        return;
    const HDC dc = paint.get();
    const VirtualScreen screen = virtual_screen();
    // The whole veil on every paint, the selection included: the alpha dims it all alike.
    fill(dc, { 0, 0, screen.width, screen.height }, black);

    if (const std::optional<Box> box = frame_box(state.selection)) {
        paint_frame(dc, client_box(*box, screen));
        if (const auto* selected = std::get_if<Selected>(&state.selection)) {
            const Box toolbar = client_box(toolbar_box(*selected, screen), screen);
            paint_toolbar(dc, toolbar.left, toolbar.top, state.hover);
        }
    }
}

} // namespace frameloft
