#pragma once

#include "video_recorder/control_bar_layout.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace frameloft {

// The process-wide flags through which the threads of a recording talk: the
// session's capture loop, the control bar and (through the session) the sound
// captures. One recording runs in a process at a time.
inline std::atomic<bool> recording_stop { false };
inline std::atomic<bool> recording_paused { false };
inline std::atomic<bool> recording_sound_on { true };
inline std::atomic<uint32_t> recording_seconds_left { 0 };
// The bar's window while it exists, else null.
inline std::atomic<HWND> control_bar_window { nullptr };
inline std::atomic<ControlBarHover> control_bar_hover { ControlBarHover::None };

// Flips a flag (only the bar's thread toggles).
inline bool toggle(std::atomic<bool>& flag)
{
    const bool now = !flag.load();
    flag.exchange(now);
    return now;
}

} // namespace frameloft
