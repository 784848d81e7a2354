#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace frameloft {

// ".frameloft_video_settings" in the configuration folder: the sound switch
// that carries over from one recording to the next.
[[nodiscard]] std::string video_settings_path();
// On unless the file says "0" or "false"; a missing or unreadable file means on.
[[nodiscard]] bool read_sound_switch();
// "true" or "false", replacing the file; a failure is ignored.
void write_sound_switch(bool on);

// The bar thread's body: shows the always-on-top bar near the region whose
// left and top are x and y and runs its message loop until the recording
// stops or the window goes. Never throws.
void run_control_bar(int32_t x, int32_t y) noexcept;

// Ends the bar as a recording does: sets recording_stop, then posts WM_CLOSE
// to the bar's window when there is one (a failed post is ignored).
void close_control_bar();

// The thread of one recording's bar, never waited for. The bar is closed when
// its owner goes, so that a recording left by an exception does not leave the
// topmost bar on the screen with its countdown frozen.
class ControlBarThread {
public:
    ControlBarThread() = default;
    explicit ControlBarThread(std::thread thread)
        : thread_(std::move(thread))
    {
    }
    ~ControlBarThread();
    ControlBarThread(ControlBarThread&&) = default;
    ControlBarThread& operator=(ControlBarThread&& other);

private:
    // Closes the bar and lets its thread go, when there is one.
    void let_go();

    std::thread thread_;
};

// Starts the bar's thread; none when the thread cannot be made.
[[nodiscard]] ControlBarThread start_control_bar(int32_t x, int32_t y);

LRESULT CALLBACK control_bar_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Fills rect, frames it and writes text (UTF-8) centred in white, 7 pixels down.
void draw_control_button(HDC dc, const RECT& rect, COLORREF fill, COLORREF frame, std::string_view text);

} // namespace frameloft
