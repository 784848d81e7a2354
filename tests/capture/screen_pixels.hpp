#pragma once

#include "capture/pixels.hpp"

#include <windows.h>

#include <cstdint>

namespace frameloft::testing {

// Points on the desktop are offsets from the virtual screen's top-left
// corner, as xdotool counts them on the X screen.

// The screen pixel at a desktop point.
[[nodiscard]] Rgba screen_pixel(int32_t x, int32_t y);
// Waits until the screen shows a colour at a desktop point.
[[nodiscard]] bool screen_shows(int32_t x, int32_t y, COLORREF colour);

} // namespace frameloft::testing
