#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace frameloft::testing {

// Polls a condition until it holds or the deadline passes; true when it held.
// Deadlines are generous: Wine under a loaded machine can take seconds to repaint.
inline bool wait_until(
    const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(10);
    }
}

} // namespace frameloft::testing
