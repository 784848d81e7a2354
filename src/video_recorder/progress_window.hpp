#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace frameloft {

// The progress shared by a recording session and its progress window's thread.
struct ProgressShared {
    std::atomic<uint32_t> percent { 0 };
    std::mutex text_lock;
    std::string text;
};

// The session's hold on the progress window: its parts are shared with the
// window thread and live until the last of the two lets go.
struct ProcessingState {
    // Null until the window thread has made its window.
    std::shared_ptr<std::atomic<HWND>> window;
    std::shared_ptr<ProgressShared> progress;
    // Set by a close; the window thread tests it once it has published its
    // window, so that a close that comes before the window still ends it.
    std::shared_ptr<std::atomic<bool>> closing;
};

// A state with no window yet, showing text at percent.
[[nodiscard]] ProcessingState make_processing_state(std::string_view text, uint32_t percent);

// The window thread's body; never throws.
void run_processing_overlay(ProcessingState state) noexcept;

// Sets the text (UTF-8) and percentage (capped at 100) and asks for a repaint.
void update_progress(const ProcessingState& state, std::string_view text, uint32_t percent);

// Asks the window to close (also one not made yet) and lets go of the state.
void close_processing_overlay(ProcessingState& state);

LRESULT CALLBACK processing_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Starts the window thread and lets it go; false when it could not be started.
bool show_processing_overlay(const ProcessingState& state);

// Closes the window when it goes, on every way out of the session.
class ProgressWindowGuard {
public:
    explicit ProgressWindowGuard(ProcessingState& state)
        : state_(state)
    {
    }
    ~ProgressWindowGuard() { close_processing_overlay(state_); }
    ProgressWindowGuard(const ProgressWindowGuard&) = delete;
    ProgressWindowGuard& operator=(const ProgressWindowGuard&) = delete;

private:
    ProcessingState& state_;
};

} // namespace frameloft
