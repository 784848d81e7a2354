#pragma once

#include "overlay/selection.hpp"

#include <windows.h>

#include <string_view>

namespace frameloft {

// The virtual screen, read anew at every use: monitors come and go.
[[nodiscard]] VirtualScreen virtual_screen();

// Paints the veil, the frame of the rectangle and, for a finished rectangle, the toolbar.
void paint_overlay(HWND window, const OverlayState& state);

// One toolbar button; the caller sets its text colour and the transparent background mode.
void draw_toolbar_button(HDC dc, RECT rectangle, COLORREF fill, COLORREF frame, std::string_view text);

} // namespace frameloft
