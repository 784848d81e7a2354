#pragma once

#include "overlay/selection.hpp"

namespace frameloft {

// Covers the virtual screen with a dimmed window, lets the user drag a
// rectangle and returns it with the user's choice. Runs its own message loop
// on the calling thread (which must be allowed to own windows) and destroys
// the overlay before it returns, so a grab made afterwards never shows it.
// Never fails: every failure ends in a Cancelled result.
[[nodiscard]] SelectionResult select_region(CaptureMode mode);

} // namespace frameloft
