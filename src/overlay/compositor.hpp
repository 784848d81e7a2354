#pragma once

#include <functional>

namespace frameloft {

// What the overlay asks of the desktop compositor: whether it composes the
// screen, and a wait for its next present. The product asks the system's
// (dwmapi.dll); a test puts in one of its own that presents late.
struct Compositor {
    std::function<bool()> composing;
    std::function<void()> wait_for_present;
};

// The system's compositor: dwmapi.dll from the system folder, loaded for each
// call. Where the system has no dwmapi.dll, nothing composes.
[[nodiscard]] Compositor system_compositor();

// Returns once the screen shows the windows as they stand now, so that a
// window destroyed before the call is gone from a grab made after it. A
// compositor takes a destroyed window off the screen only at its next present.
// Without composition, destroying the window takes it off the screen; what
// lay beneath is drawn again by the windows there, in their own time, which no
// call here can hasten.
void wait_for_screen_update(const Compositor& compositor);

} // namespace frameloft
