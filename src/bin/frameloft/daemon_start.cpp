#include "frameloft/starts.hpp"

#include "common/handle.hpp"
#include "common/message_loop.hpp"
#include "common/win_error.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "frameloft/daemon_window.hpp"
#include "frameloft/tray_icon.hpp"
#include "ipc/daemon_check.hpp"
#include "ipc/daemon_mutex.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"

#include <shellapi.h>

#include <optional>
#include <thread>

namespace frameloft {
namespace {

constexpr int MUTEX_RETRIES = 10;
constexpr DWORD MUTEX_RETRY_PAUSE_MS = 50;

// The daemon's mutex handle, or none when this process must end quietly.
Result<std::optional<UniqueHandle>> take_daemon_post()
{
    auto outcome = acquire_daemon_mutex();
    if (!outcome)
        return std::move(outcome).error();
    if (outcome->state == MutexState::Created)
        return std::optional<UniqueHandle>(std::move(outcome->mutex));
    if (is_daemon_running())
        return std::optional<UniqueHandle>();
    // A stale daemon was told to go; wait for its mutex to vanish.
    for (int attempt = 0; attempt < MUTEX_RETRIES; ++attempt) {
        Sleep(MUTEX_RETRY_PAUSE_MS);
        auto retry = acquire_daemon_mutex();
        if (retry && retry->state == MutexState::Created)
            return std::optional<UniqueHandle>(std::move(retry->mutex));
    }
    return std::optional<UniqueHandle>();
}

void register_daemon_class(HINSTANCE instance)
{
    static const UniqueBrush background(CreateSolidBrush(RGB(0, 0, 0)));
    const WNDCLASSW window_class {
        .style = CS_HREDRAW | CS_VREDRAW,
        .lpfnWndProc = daemon_wnd_proc,
        .hInstance = instance,
        .hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1)),
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .hbrBackground = background.get(),
        .lpszClassName = DAEMON_WINDOW_CLASS,
    };
    RegisterClassW(&window_class);
}

// Lets the pipe thread end with the daemon: its wait for a client is answered
// by a connection of our own, after which it finds daemon_running cleared.
// Bounded: a client being served may hold it for a moment.
void end_pipe_thread(std::thread& thread, HANDLE ended)
{
    constexpr DWORD PIPE_THREAD_END_TIMEOUT_MS = 1000;
    UniqueFile(CreateFileW(PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (WaitForSingleObject(ended, PIPE_THREAD_END_TIMEOUT_MS) == WAIT_OBJECT_0)
        thread.join();
    else
        thread.detach();
}

} // namespace

Result<void> run_daemon()
{
    auto post = take_daemon_post();
    if (!post)
        return std::move(post).error();
    if (!*post)
        return {};
    UniqueHandle mutex = std::move(**post);

    stop_other_daemons();
    auto pipe = create_pipe_server();
    if (!pipe)
        return {};
    daemon_running.exchange(true);
    ensure_ffmpeg();

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!instance)
        return last_error();
    register_daemon_class(instance);
    const HWND window = CreateWindowExW(0, DAEMON_WINDOW_CLASS, L"Frameloft Daemon", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
        nullptr, nullptr, instance, nullptr);
    if (!window)
        return Error("Failed to create daemon window");
    ShowWindow(window, SW_HIDE);

    NOTIFYICONDATAW icon = tray_icon_record(window, instance);
    Shell_NotifyIconW(NIM_ADD, &icon);
    const UniqueHandle pipe_thread_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread pipe_thread;
    try {
        pipe_thread = std::thread([window, pipe = std::move(pipe).value(), ended = pipe_thread_ended.get()]() mutable {
            pipe_server_thread(window, std::move(pipe));
            SetEvent(ended);
        });
    } catch (...) {
        // Without its pipe thread the daemon cannot be reached: end at once.
        ExitProcess(1);
    }
    run_message_loop();
    Shell_NotifyIconW(NIM_DELETE, &icon);
    end_pipe_thread(pipe_thread, pipe_thread_ended.get());
    return {};
}

} // namespace frameloft
