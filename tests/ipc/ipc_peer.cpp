// Plays the other processes that the daemon check and the pipe client meet.
//
//   ipc_peer daemon-same|daemon-old|daemon-padded <log> <ready event>
//       a daemon: the mutex, the pipe served by the real loop answering "1.4.0",
//       "1.3.5" or " 1.4.0\r\n", and a daemon window that closes on WM_CLOSE
//   ipc_peer stale|stale-pair <log> <ready event>
//       one or two daemon windows that ignore WM_CLOSE; no mutex, no pipe
//   ipc_peer holder <log> <ready event>
//       the mutex and a daemon window that closes on WM_CLOSE, but no pipe
//   ipc_peer stall <log> <ready event>
//       a client that opens the pipe and sends nothing
//   ipc_peer deaf <log> <ready event>
//       a client that asks for the version and never reads the answer; logs
//       "unread <count>" for the answer's bytes it saw waiting
//   both log "dropped after <ms> ms" when the daemon disconnects them, timed
//   from the moment they had done their part
//   ipc_peer squat <log> <ready event>
//       another program's pipe of the daemon's name, with room for more
//       instances; it never serves
//   ipc_peer try-mutex
//       exit code 0 when acquire_daemon_mutex created the mutex, 1 when it
//       already existed, 2 on an error
//   ipc_peer --daemon
//       as spawn_daemon starts it: logs its arguments to %FRAMELOFT_IPC_PEER_LOG%
//       and stays until the event named by %FRAMELOFT_IPC_PEER_RELEASE% is set
//
// The log gets one line per event: "WM_CLOSE <window>", "command <byte>",
// "pipe loop ended", "unread <count>", "dropped after <ms> ms",
// "arguments <count>", "argument <text>".
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ipc/daemon_mutex.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace frameloft {
namespace {

constexpr int START_FAILED = 3;

std::wstring log_path;
bool close_on_wm_close = true;

// The window's thread and the pipe thread both log; Wine's appends are not
// atomic, so two at once could overwrite each other.
std::mutex log_mutex;

void log_line(const std::string& line)
{
    const std::lock_guard lock(log_mutex);
    const UniqueFile file(CreateFileW(log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        log_line("WM_CLOSE " + std::to_string(reinterpret_cast<std::uintptr_t>(window)));
        if (close_on_wm_close)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PIPE_COMMAND:
        log_line("command " + std::to_string(wparam));
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

HWND create_daemon_window()
{
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = DAEMON_WINDOW_CLASS;
    RegisterClassW(&window_class); // fails harmlessly for the second window
    return CreateWindowExW(
        0, DAEMON_WINDOW_CLASS, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void signal_ready(const std::wstring& event_name)
{
    const UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str()));
    if (ready)
        SetEvent(ready.get());
}

void pump_messages()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool hold_mutex(UniqueHandle& mutex)
{
    Result<MutexOutcome> outcome = acquire_daemon_mutex();
    if (!outcome || outcome->state != MutexState::Created)
        return false;
    mutex = std::move(outcome->mutex);
    return true;
}

int run_daemon(std::string_view answer, const std::wstring& ready)
{
    UniqueHandle mutex;
    if (!hold_mutex(mutex))
        return START_FAILED;
    Result<UniqueFile> pipe = create_pipe_server();
    const HWND window = create_daemon_window();
    if (!pipe || !window)
        return START_FAILED;
    daemon_running = true;
    const UniqueHandle loop_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread([window, answer, pipe = std::move(*pipe), ended = loop_ended.get()]() mutable {
        pipe_server_loop(window, std::move(pipe), answer);
        log_line("pipe loop ended");
        SetEvent(ended);
    }).detach();
    signal_ready(ready);
    pump_messages();
    // After CMD_QUIT the loop has ended already or is about to log it.
    WaitForSingleObject(loop_ended.get(), 2000);
    return 0;
}

int run_stale(int windows, const std::wstring& ready)
{
    close_on_wm_close = false;
    for (int i = 0; i < windows; ++i)
        if (!create_daemon_window())
            return START_FAILED;
    signal_ready(ready);
    pump_messages();
    return 0;
}

int run_holder(const std::wstring& ready)
{
    UniqueHandle mutex;
    if (!hold_mutex(mutex) || !create_daemon_window())
        return START_FAILED;
    signal_ready(ready);
    pump_messages();
    return 0;
}

void log_dropped(std::chrono::steady_clock::time_point since)
{
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    log_line("dropped after " + std::to_string(held.count()) + " ms");
}

int run_stall(const std::wstring& ready)
{
    const UniqueFile pipe = connect_pipe();
    if (!pipe)
        return START_FAILED;
    const auto connected = std::chrono::steady_clock::now();
    signal_ready(ready);
    // Returns once the daemon has disconnected this client.
    std::uint8_t byte = 0;
    DWORD read = 0;
    if (!ReadFile(pipe.get(), &byte, 1, &read, nullptr))
        log_dropped(connected);
    return 0;
}

int run_deaf(const std::wstring& ready)
{
    const UniqueFile pipe = connect_pipe();
    std::uint8_t query = CMD_VERSION;
    DWORD written = 0;
    if (!pipe || !WriteFile(pipe.get(), &query, 1, &written, nullptr) || written != 1)
        return START_FAILED;
    const auto asked = std::chrono::steady_clock::now();
    signal_ready(ready);
    // Looking does not read: the answer stays in the pipe until the daemon
    // disconnects this client, which is the first thing the look fails on.
    DWORD waiting = 0;
    DWORD seen = 0;
    while (PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &waiting, nullptr)) {
        if (waiting != seen)
            log_line("unread " + std::to_string(waiting));
        seen = waiting;
        Sleep(1);
    }
    log_dropped(asked);
    return 0;
}

int run_squat(const std::wstring& ready)
{
    const UniqueFile pipe(CreateNamedPipeW(PIPE_NAME, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_WAIT,
        PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr));
    if (!pipe)
        return START_FAILED;
    signal_ready(ready);
    Sleep(INFINITE);
    return 0;
}

int try_mutex()
{
    const Result<MutexOutcome> outcome = acquire_daemon_mutex();
    if (!outcome)
        return 2;
    return outcome->state == MutexState::Created ? 0 : 1;
}

int run_spawned(const std::vector<std::wstring>& arguments)
{
    log_path = environment_variable(L"FRAMELOFT_IPC_PEER_LOG").value_or(L"");
    log_line("arguments " + std::to_string(arguments.size() - 1));
    for (size_t i = 1; i < arguments.size(); ++i)
        log_line("argument " + to_utf8(arguments[i]));
    const std::wstring release_name = environment_variable(L"FRAMELOFT_IPC_PEER_RELEASE").value_or(L"");
    const UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, release_name.c_str()));
    if (release)
        WaitForSingleObject(release.get(), 60000);
    else
        Sleep(60000);
    return 0;
}

std::vector<std::wstring> command_line_arguments()
{
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments(list, list + count);
    LocalFree(list);
    return arguments;
}

int run(const std::vector<std::wstring>& arguments)
{
    if (arguments.size() >= 2 && arguments[1] == L"--daemon")
        return run_spawned(arguments);
    if (arguments.size() == 2 && arguments[1] == L"try-mutex")
        return try_mutex();
    if (arguments.size() != 4)
        return 2;
    const std::wstring& mode = arguments[1];
    log_path = arguments[2];
    const std::wstring& ready = arguments[3];
    if (mode == L"daemon-same")
        return run_daemon("1.4.0", ready);
    if (mode == L"daemon-old")
        return run_daemon("1.3.5", ready);
    if (mode == L"daemon-padded")
        return run_daemon(" 1.4.0\r\n", ready);
    if (mode == L"stale")
        return run_stale(1, ready);
    if (mode == L"stale-pair")
        return run_stale(2, ready);
    if (mode == L"holder")
        return run_holder(ready);
    if (mode == L"stall")
        return run_stall(ready);
    if (mode == L"deaf")
        return run_deaf(ready);
    if (mode == L"squat")
        return run_squat(ready);
    return 2;
}

} // namespace
} // namespace frameloft

int main()
{
    return frameloft::run(frameloft::command_line_arguments());
}
