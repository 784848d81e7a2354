/*
 * Drives the selection overlay for tests. OverlayThread hands each select_region call to one
 * long-lived worker through a mutex-guarded job slot and a condition variable, and the worker
 * reports back through a promise that open resets and finish waits on. The free drivers send real
 * pointer input through xdotool and then poll the screen or the mouse capture until the overlay
 * shows it took each step. For each selection, open comes first, then the drivers, then finish.
 */
#include "overlay/overlay_driver.hpp"

#include "capture/screen_capture.hpp"
#include "overlay/overlay.hpp"
#include "overlay/xdotool.hpp"
#include "support/wait_until.hpp"

#include <algorithm>
#include <utility>

namespace frameloft::testing {

HWND overlay_window()
{
    return FindWindowW(L"FrameloftOverlayClass", nullptr);
}

HWND find_overlay()
{
    HWND overlay = overlay_window();
    // Only a visible window counts, so open waits until the overlay shows rather than merely
    // exists.
    return overlay && IsWindowVisible(overlay) ? overlay : nullptr;
}

VirtualScreen desktop()
{
    return { 0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
}

// The virtual screen's origin is negative when a monitor sits left of or above the primary one;
// e.g. an origin of -1920,0 turns desktop x 200 into -1720.
SelectionResult on_screen(SelectionResult result)
{
    result.x += GetSystemMetrics(SM_XVIRTUALSCREEN);
    result.y += GetSystemMetrics(SM_YVIRTUALSCREEN);
    return result;
}

OverlayThread::OverlayThread()
    : thread_([this] { run(); })
{
}

OverlayThread::~OverlayThread()
{
    // A test that failed half-way may leave the overlay up: take it down first.
    if (HWND open = overlay_window())
        PostMessageW(open, WM_CLOSE, 0, 0);
    {
        // stop_ is set under the lock so run's wait predicate cannot miss it; join then waits for
        // any select_region still running to return.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void OverlayThread::run()
{
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || job_; });
        if (stop_)
            return;
        // The job is moved out and the lock dropped before select_region runs, so open and the
        // destructor are never blocked for a whole selection.
        const Job job = *std::exchange(job_, std::nullopt);
        lock.unlock();

        const SelectionResult result
            = job.compositor ? select_region(job.mode, *job.compositor) : select_region(job.mode);
        // What a screenshot taken at once would hold.
        std::optional<RgbaImage> grab;
        if (result.kind != SelectionKind::Cancelled)
            if (auto image = capture_region(result.x, result.y, result.width, result.height))
                grab = std::move(*image);
        // Read at once after select_region returns; PM_REMOVE takes any WM_QUIT off this thread's
        // queue so its code is reported rather than left behind.
        const bool gone = overlay_window() == nullptr;
        MSG quit;
        std::optional<WPARAM> quit_left;
        if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            quit_left = quit.wParam;
        outcome_.set_value({ result, gone, quit_left, std::move(grab) });
    }
}

std::string OverlayThread::open(CaptureMode mode, std::optional<Compositor> compositor)
{
    // A fresh promise for each selection, set before the job is queued so the worker fills this
    // one.
    outcome_ = {};
    {
        std::lock_guard lock(mutex_);
        job_ = Job { mode, std::move(compositor) };
    }
    wake_.notify_all();
    // The assignment inside the predicate keeps the found window in window_ for the drivers that
    // follow.
    if (!wait_until([this] { return (window_ = find_overlay()) != nullptr; }))
        return "the overlay window never appeared";
    thread_id_ = GetWindowThreadProcessId(window_, nullptr);
    // The veil is opaque black here: Wine draws layered windows without alpha when no compositor runs.
    if (!screen_shows(0, 0, RGB(0, 0, 0)) || !screen_shows(desktop().width - 1, desktop().height - 1, RGB(0, 0, 0)))
        return "the overlay never covered the screen";
    return "";
}

OverlayThread::Outcome OverlayThread::finish()
{
    auto future = outcome_.get_future();
    // On timeout an Outcome with no result comes back, which callers read as select_region never
    // returning.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return {};
    return future.get();
}

bool holds_mouse_capture(HWND window)
{
    GUITHREADINFO info { .cbSize = sizeof(GUITHREADINFO) };
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCapture == window;
}

std::string press_at(OverlayThread& overlay, int32_t x, int32_t y)
{
    if (auto failure = xdotool({ "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1" });
        !failure.empty())
        return failure;
    // The overlay taking the mouse capture is the sign that it handled the button-down.
    if (!wait_until([&] { return holds_mouse_capture(overlay.window()); }))
        return "the overlay never took the button press";
    return "";
}

std::string drag_to(int32_t start_x, int32_t start_y, int32_t x, int32_t y)
{
    if (auto failure = xdotool({ "mousemove", std::to_string(x), std::to_string(y) }); !failure.empty())
        return failure;
    constexpr COLORREF cyan = RGB(0, 255, 255);
    // Corners come from the normalised rectangle, so a drag up or left works too; e.g. 330,260 to
    // 200,150 checks 200,150 and 329,259, the right and bottom edges being exclusive.
    const int32_t left = std::min(start_x, x), top = std::min(start_y, y);
    const int32_t right = std::max(start_x, x), bottom = std::max(start_y, y);
    if (!screen_shows(left, top, cyan) || !screen_shows(right - 1, bottom - 1, cyan))
        return "the frame never followed the pointer to " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

std::string release(OverlayThread& overlay)
{
    if (auto failure = xdotool({ "mouseup", "1" }); !failure.empty())
        return failure;
    // A release that ends the selection destroys the window, which also counts as taken.
    if (!wait_until([&] { return !holds_mouse_capture(overlay.window()) || !IsWindow(overlay.window()); }))
        return "the overlay never took the button release";
    return "";
}

std::string select_with_toolbar(OverlayThread& overlay, const Selected& r)
{
    if (auto failure = press_at(overlay, r.x, r.y); !failure.empty())
        return failure;
    if (auto failure = drag_to(r.x, r.y, r.x + r.width, r.y + r.height); !failure.empty())
        return failure;
    if (auto failure = release(overlay); !failure.empty())
        return failure;
    const Box toolbar = toolbar_box(r, desktop());
    if (!screen_shows(toolbar.left + 2, toolbar.top + 2, RGB(18, 20, 24)))
        return "the toolbar never appeared";
    return "";
}

} // namespace frameloft::testing
