#include "overlay/selection.hpp"

#include <algorithm>
#include <cstdlib>

namespace frameloft {

Box toolbar_box(const Selected& s, const VirtualScreen& screen)
{
    int32_t tx = s.x + (s.width - TOOLBAR_WIDTH) / 2;
    if (tx + TOOLBAR_WIDTH > screen.x + screen.width - 10)
        tx = screen.x + screen.width - TOOLBAR_WIDTH - 10;
    // After the right edge, so that on a screen narrower than the toolbar the left margin wins.
    if (tx < screen.x + 10)
        tx = screen.x + 10;

    int32_t ty = s.y + s.height + 10;
    if (s.y + s.height + TOOLBAR_HEIGHT + 10 > screen.y + screen.height - 10)
        ty = std::max(s.y - TOOLBAR_HEIGHT - 10, screen.y + 10);
    return { tx, ty, tx + TOOLBAR_WIDTH, ty + TOOLBAR_HEIGHT };
}

ToolbarHover toolbar_hit(const Box& toolbar, int32_t cursor_x, int32_t cursor_y)
{
    // Both far edges count as on the toolbar.
    if (cursor_x < toolbar.left || cursor_x > toolbar.right || cursor_y < toolbar.top || cursor_y > toolbar.bottom)
        return ToolbarHover::None;
    const int32_t offset = cursor_x - toolbar.left;
    if (offset < 90)
        return ToolbarHover::Snap;
    if (offset < 180)
        return ToolbarHover::Video;
    return ToolbarHover::Cancel;
}

std::optional<Box> frame_box(const SelectionState& selection)
{
    if (const auto* d = std::get_if<Dragging>(&selection))
        return Box { std::min(d->start_x, d->current_x), std::min(d->start_y, d->current_y),
            std::max(d->start_x, d->current_x), std::max(d->start_y, d->current_y) };
    if (const auto* s = std::get_if<Selected>(&selection))
        return Box { s->x, s->y, s->x + s->width, s->y + s->height };
    return std::nullopt;
}

Box client_box(const Box& box, const VirtualScreen& screen)
{
    return { box.left - screen.x, box.top - screen.y, box.right - screen.x, box.bottom - screen.y };
}

bool finish_drag(OverlayState& state, CaptureMode mode)
{
    const auto* drag = std::get_if<Dragging>(&state.selection);
    if (!drag)
        return false;
    const int32_t width = std::abs(drag->current_x - drag->start_x);
    const int32_t height = std::abs(drag->current_y - drag->start_y);
    if (width < MIN_SELECTION_SIZE || height < MIN_SELECTION_SIZE) {
        state.selection = Idle {};
        return false;
    }
    const int32_t x = std::min(drag->start_x, drag->current_x);
    const int32_t y = std::min(drag->start_y, drag->current_y);
    switch (mode) {
    case CaptureMode::Ask:
        state.selection = Selected { x, y, width, height };
        return false;
    case CaptureMode::Screenshot:
        state.result = { SelectionKind::Snap, x, y, width, height };
        return true;
    default:
        state.result = { SelectionKind::Video, x, y, width, height };
        return true;
    }
}

} // namespace frameloft
