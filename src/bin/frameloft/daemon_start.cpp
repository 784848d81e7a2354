/*
 * Turns the process into the background daemon. take_daemon_post claims the single-instance mutex
 * and waits a short time for a stale owner to let it go. run_daemon then creates the pipe server
 * and sets daemon_running. It creates the hidden window whose procedure handles every request,
 * adds the tray icon and starts the pipe thread. It runs the message loop until the window is
 * destroyed, then removes the icon and ends the thread.
 */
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
#include "ipc/pipe_thread.hpp"
#include "ipc/protocol.hpp"

#include <shellapi.h>

#include <optional>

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
    // The mutex already exists; when a daemon answers, this process is not needed and ends without
    // error.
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
    // Being static, the brush stays alive for the class's whole life instead of being freed when
    // this function returns.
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

} // namespace

Result<void> run_daemon()
{
    auto post = take_daemon_post();
    if (!post)
        return std::move(post).error();
    if (!*post)
        return {};
    // The mutex is held in this frame until run_daemon returns, so the post stays taken for the
    // daemon's whole life.
    UniqueHandle mutex = std::move(**post);

    stop_other_daemons();
    auto pipe = create_pipe_server();
    // Without a pipe the daemon ends without error, and the mutex is released on return.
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
    std::optional<PipeThread> pipe_thread;
    try {
        pipe_thread.emplace(window, std::move(pipe).value());
    } catch (...) {
        // Without its pipe thread the daemon cannot be reached: end at once.
        ExitProcess(1);
    }
    run_message_loop();
    Shell_NotifyIconW(NIM_DELETE, &icon);
    pipe_thread->end();
    return {};
}

} // namespace frameloft
