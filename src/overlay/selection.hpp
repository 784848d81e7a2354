#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace frameloft {

// What the selection is for. At mouse-up every value but Ask and Screenshot acts as Video.
enum class CaptureMode : uint8_t { Ask = 0, Screenshot = 1, Video = 2 };

enum class SelectionKind : int32_t { Snap = 0, Video = 1, Cancelled = 2 };

// A rectangle in virtual-screen pixels (GetCursorPos coordinates). For Snap and
// Video it is at least MIN_SELECTION_SIZE square; for Cancelled the numbers mean nothing.
struct SelectionResult {
    SelectionKind kind = SelectionKind::Cancelled;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const SelectionResult&) const = default;
};

inline constexpr int32_t TOOLBAR_WIDTH = 260;
inline constexpr int32_t TOOLBAR_HEIGHT = 40;
inline constexpr int32_t MIN_SELECTION_SIZE = 5;
inline constexpr uint8_t OVERLAY_ALPHA = 100;

struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Dragging {
    int32_t start_x = 0;
    int32_t start_y = 0;
    int32_t current_x = 0;
    int32_t current_y = 0;
    bool operator==(const Dragging&) const = default;
};
struct Selected {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Selected&) const = default;
};
using SelectionState = std::variant<Idle, Dragging, Selected>;

enum class ToolbarHover : int32_t { None = 0, Snap = 1, Video = 2, Cancel = 3 };

struct OverlayState {
    CaptureMode mode = CaptureMode::Ask;
    SelectionState selection = Idle {};
    ToolbarHover hover = ToolbarHover::None;
    SelectionResult result;
};

// A rectangle with exclusive right and bottom edges.
struct Box {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const Box&) const = default;
};

// The virtual screen as GetSystemMetrics reports it.
struct VirtualScreen {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Where the toolbar of a finished rectangle goes: centred below it, kept 10
// pixels inside the virtual screen, above the rectangle when there is no room below.
[[nodiscard]] Box toolbar_box(const Selected& selection, const VirtualScreen& screen);

// The toolbar part at a cursor point; the edges, margins and gaps belong to the part on their left.
[[nodiscard]] ToolbarHover toolbar_hit(const Box& toolbar, int32_t cursor_x, int32_t cursor_y);

// The rectangle to frame, in virtual-screen pixels; none while idle.
[[nodiscard]] std::optional<Box> frame_box(const SelectionState& selection);

// A box in virtual-screen pixels moved into the overlay window, whose client
// area starts at the virtual screen's top-left corner (left of or above the
// primary monitor's origin when a monitor lies there).
[[nodiscard]] Box client_box(const Box& box, const VirtualScreen& screen);

// The mouse-up step: true when the overlay is finished (its result is stored).
[[nodiscard]] bool finish_drag(OverlayState& state, CaptureMode mode);

} // namespace frameloft
