#include "program_driver.hpp"

#include "ipc/protocol.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/xdotool.hpp"
#include "support/wait_until.hpp"
#include "video_encoder/video_encoder.hpp"

#include <gtest/gtest.h>

namespace frameloft::testing {

Program::Program(const std::string& path, const std::vector<std::string>& arguments)
    : tree_(path, arguments)
{
}

Program::~Program()
{
    if (started() && !has_ended()) {
        // Left running by a failed test: what it started goes with it (an
        // encoder it feeds, say), so that nothing outlives the test. A program
        // that ended leaves what it started in place, a daemon for instance.
        tree_.end_all();
        wait_end();
    }
}

bool Program::wait_end(DWORD timeout_ms) const
{
    return started() && WaitForSingleObject(tree_.process().get(), timeout_ms) == WAIT_OBJECT_0;
}

bool Program::wait_tree_end(DWORD timeout_ms) const
{
    return tree_.wait_for_all(std::chrono::milliseconds(timeout_ms));
}

DWORD Program::exit_code() const
{
    DWORD code = ~0u;
    GetExitCodeProcess(tree_.process().get(), &code);
    return code;
}

std::vector<HWND> daemon_windows()
{
    std::vector<HWND> found;
    HWND after = nullptr;
    while ((after = FindWindowExW(nullptr, after, DAEMON_WINDOW_CLASS, nullptr)))
        found.push_back(after);
    return found;
}

DWORD window_process(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

namespace {

// A recording shows its bar once its encoder runs; a program's first recording
// probes the three hardware encoders before that, each for up to PROBE_TIMEOUT.
constexpr auto CONTROL_BAR_TIMEOUT = 3 * PROBE_TIMEOUT + std::chrono::seconds(20);

std::string at(int32_t v)
{
    return std::to_string(v);
}

} // namespace

bool wait_until_idle(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) != 0;
}

bool hotkey_taken(UINT modifiers, UINT virtual_key)
{
    constexpr int probe_id = 0x7ABC;
    if (!RegisterHotKey(nullptr, probe_id, modifiers, virtual_key))
        return true;
    UnregisterHotKey(nullptr, probe_id);
    return false;
}

void empty_clipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

std::string drag_over(HWND overlay, const Selected& r)
{
    if (auto failure = xdotool({ "mousemove", at(r.x), at(r.y), "mousedown", "1" }); !failure.empty())
        return failure;
    if (!wait_until([&] { return holds_mouse_capture(overlay); }))
        return "the overlay never took the button press";
    // Two moves, as a hand makes them; the overlay follows each one.
    if (auto failure = xdotool({ "mousemove", at(r.x + r.width / 2), at(r.y + r.height / 2) }); !failure.empty())
        return failure;
    if (auto failure = xdotool({ "mousemove", at(r.x + r.width), at(r.y + r.height) }); !failure.empty())
        return failure;
    POINT cursor {};
    if (!wait_until([&] { return GetCursorPos(&cursor) && cursor.x == r.x + r.width && cursor.y == r.y + r.height; }))
        return "the pointer never reached the end of the drag";
    if (auto failure = xdotool({ "mouseup", "1" }); !failure.empty())
        return failure;
    if (!wait_until([&] { return !IsWindow(overlay) || !holds_mouse_capture(overlay); }))
        return "the overlay never took the button release";
    return "";
}

std::string click_at(int32_t x, int32_t y)
{
    return xdotool({ "mousemove", at(x), at(y), "click", "1" });
}

std::string press_key(const std::string& keys)
{
    return xdotool({ "key", keys });
}

HWND wait_for_control_bar()
{
    HWND bar = nullptr;
    return wait_until([&] { return (bar = FindWindowW(L"FrameloftControlBar", nullptr)) && IsWindowVisible(bar); },
               CONTROL_BAR_TIMEOUT)
        ? bar
        : nullptr;
}

std::string stop_recording()
{
    const HWND bar = wait_for_control_bar();
    if (!bar)
        return "the recording's control bar never appeared";
    // A click that comes before the recording loop runs may be missed: click again until the bar goes.
    for (int attempt = 0; attempt < 10; ++attempt) {
        RECT place {};
        if (!GetWindowRect(bar, &place))
            return "";
        if (auto failure = click_at(place.left + 215, place.top + 22); !failure.empty())
            return failure;
        if (wait_until([&] { return !IsWindow(bar) || !IsWindowVisible(bar); }, std::chrono::seconds(3)))
            return "";
    }
    return "the recording did not stop";
}

POINT snap_button(const Selected& rectangle)
{
    const Box toolbar = toolbar_box(rectangle, desktop());
    return { toolbar.left + 40, toolbar.top + TOOLBAR_HEIGHT / 2 };
}

std::string toolbar_shown(const Selected& rectangle)
{
    const Box toolbar = toolbar_box(rectangle, desktop());
    if (!screen_shows(toolbar.left + 2, toolbar.top + 2, RGB(18, 20, 24)))
        return "no toolbar below the selection";
    return "";
}

} // namespace frameloft::testing
