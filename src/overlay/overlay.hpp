#pragma once

#include "overlay/compositor.hpp"
#include "overlay/selection.hpp"

namespace frameloft {

// Covers the virtual screen with a dimmed window, lets the user drag a
// rectangle and returns it with the user's choice. Runs its own message loop
// on the calling thread (which must be allowed to own windows), destroys the
// overlay and returns once the screen no longer shows it, so a grab made
// afterwards never shows it. Never fails: every failure ends in a Cancelled
// result.
[[nodiscard]] SelectionResult select_region(CaptureMode mode);
// select_region with the compositor that decides when the screen is drawn without the overlay.
[[nodiscard]] SelectionResult select_region(CaptureMode mode, const Compositor& compositor);

} // namespace frameloft
