#pragma once

#include "overlay/selection.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace frameloft {

// The button under the mouse pointer.
enum class ControlBarHover : uint32_t { None = 0, Sound = 1, Pause = 2, Stop = 3 };

inline constexpr int32_t CONTROL_BAR_WIDTH = 370;
inline constexpr int32_t CONTROL_BAR_HEIGHT = 44;

// Rectangles in client pixels: left, top, right, bottom (exclusive).
struct BarRect {
    int32_t left, top, right, bottom;
};

inline constexpr BarRect BAR_RECT { 0, 0, CONTROL_BAR_WIDTH, CONTROL_BAR_HEIGHT };
inline constexpr BarRect SOUND_BUTTON_RECT { 6, 5, 84, 39 };
inline constexpr BarRect PAUSE_BUTTON_RECT { 88, 5, 174, 39 };
inline constexpr BarRect STOP_BUTTON_RECT { 178, 5, 252, 39 };
inline constexpr BarRect STATUS_BOX_RECT { 256, 5, 364, 39 };

// Colours as COLORREF values (0x00BBGGRR).
inline constexpr uint32_t BAR_BACKGROUND = 0x181412;
inline constexpr uint32_t STATUS_BOX_FILL = 0x120F0D;
inline constexpr uint32_t BAR_FRAME = 0x3A3A3A;

struct BarPlace {
    int32_t left, top;
    bool operator==(const BarPlace&) const = default;
};

// Where the bar stands for a region whose left and top are x and y: 54 pixels
// above the region, 10 pixels into it when the region starts near the top,
// and kept 10 pixels inside the virtual screen's right edge.
[[nodiscard]] BarPlace control_bar_place(int32_t x, int32_t y, VirtualScreen screen);

// The button a client x falls on; the y does not matter.
[[nodiscard]] ControlBarHover button_at(int32_t x);

// How a button is drawn.
struct ButtonLook {
    std::string_view text; // UTF-8
    uint32_t fill;
    uint32_t frame;
};

[[nodiscard]] ButtonLook sound_button_look(bool sound_on, bool hovered);
[[nodiscard]] ButtonLook pause_button_look(bool paused, bool hovered);
[[nodiscard]] ButtonLook stop_button_look(bool hovered);

struct StatusText {
    std::string text; // UTF-8
    uint32_t colour;
    bool operator==(const StatusText&) const = default;
};

// What the status box says: the hovered button's action, else the pause, else
// the countdown.
[[nodiscard]] StatusText status_text(ControlBarHover hover, bool sound_on, bool paused, uint32_t seconds_left);

// The sound switch a file's content means: off only for "0" or "false"
// (white space around them ignored); anything else, and a file that is not
// UTF-8, means on.
[[nodiscard]] bool sound_switch_from_text(std::string_view content);

} // namespace frameloft
