#pragma once

#include "support/native_thread.hpp"

#include "capture/colour_window.hpp"
#include "capture/pixels.hpp"
#include "capture/screen_pixels.hpp"
#include "common/rgba_image.hpp"
#include "overlay/compositor.hpp"
#include "overlay/selection.hpp"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace frameloft::testing {

// Runs select_region on one worker thread, call after call, so that the
// per-thread state is reused as in the daemon.
class OverlayThread {
public:
    OverlayThread();
    ~OverlayThread();

    // Starts select_region(mode), with the system's compositor unless another
    // is given; "" once the overlay covers the screen, else what went wrong.
    [[nodiscard]] std::string open(CaptureMode mode, std::optional<Compositor> compositor = std::nullopt);

    // Waits for select_region to return. `window_was_gone` tells whether the
    // overlay window no longer existed at the moment the call returned.
    struct Outcome {
        std::optional<SelectionResult> result; // none when the call did not return in time
        bool window_was_gone = false;
        std::optional<WPARAM> quit_left; // the code of a WM_QUIT left for the caller's loop
        // The selected rectangle as a grab on the overlay's thread showed it right after the call.
        std::optional<RgbaImage> grab;
    };
    Outcome finish();

    // A quit request from elsewhere on the overlay's thread, as when the daemon's window closes.
    void post_quit(WPARAM code) const { PostThreadMessageW(thread_id_, WM_QUIT, code, 0); }

    HWND window() const { return window_; }

private:
    struct Job {
        CaptureMode mode;
        std::optional<Compositor> compositor;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool stop_ = false;
    std::promise<Outcome> outcome_;
    HWND window_ = nullptr;
    DWORD thread_id_ = 0;
    NativeThread thread_;
};

// The selection overlay's window, wherever it runs, shown or not; null once it
// is destroyed.
[[nodiscard]] HWND overlay_window();
// The selection overlay once it shows, wherever it runs; null when none is shown.
[[nodiscard]] HWND find_overlay();

// The drivers below take points on the desktop: offsets from the virtual
// screen's top-left corner, as xdotool counts them on the X screen.

// The virtual screen's size, with the origin at 0, 0 (the desktop's own).
[[nodiscard]] VirtualScreen desktop();
// A result given in desktop points, in the virtual-screen pixels select_region reports.
[[nodiscard]] SelectionResult on_screen(SelectionResult result);

// True when the window's thread holds the mouse capture with this window.
[[nodiscard]] bool holds_mouse_capture(HWND window);

// Real pointer input through xdotool, each step waiting for the overlay to take it.
[[nodiscard]] std::string press_at(OverlayThread& overlay, int32_t x, int32_t y);
// Moves with the button held and waits until the frame's corners show up there.
[[nodiscard]] std::string drag_to(int32_t start_x, int32_t start_y, int32_t x, int32_t y);
// Releases the button; waits until the capture is released or the overlay is gone.
[[nodiscard]] std::string release(OverlayThread& overlay);
// A whole drag that leaves a finished rectangle in the mode Ask; waits for its toolbar.
[[nodiscard]] std::string select_with_toolbar(OverlayThread& overlay, const Selected& rectangle);

} // namespace frameloft::testing
