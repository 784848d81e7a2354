#pragma once

#include "support/linux_command.hpp"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace frameloft::testing {

// A picture set as the background of the X root window: wherever no window
// covers it, the X server itself paints it, at once. A window painted by a
// test's own thread shows what lay above it until that thread gets to its
// repaint, which a busy machine may put off for longer than a program waits
// before it reads the screen.
class RootBackground {
public:
    using Colour = std::function<COLORREF(int32_t x, int32_t y)>;

    // Paints the whole screen with the colour of each point.
    explicit RootBackground(const Colour& colour);
    // Puts back the plain black background the display starts with.
    ~RootBackground();
    RootBackground(const RootBackground&) = delete;
    RootBackground& operator=(const RootBackground&) = delete;

    // "" once the screen shows the picture, otherwise what went wrong.
    const std::string& failure() const { return failure_; }

private:
    std::string show(const Colour& colour);

    LinuxFolder folder_;
    std::string failure_;
};

} // namespace frameloft::testing
