#include "ipc/daemon_check.hpp"

#include "build_config.hpp"
#include "ipc/daemon_mutex.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace frameloft {

namespace {

constexpr DWORD CLOSE_WAIT_MS = 250;
constexpr int FURTHER_QUERIES = 5;
constexpr DWORD QUERY_PAUSE_MS = 50;

void close_daemon_process(const DaemonWindow& daemon)
{
    PostMessageW(daemon.window, WM_CLOSE, 0, 0);
    const UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, daemon.process_id));
    if (!process)
        return;
    if (WaitForSingleObject(process.get(), CLOSE_WAIT_MS) == WAIT_OBJECT_0)
        return;
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), CLOSE_WAIT_MS);
}

void decide(DaemonCheck& check, const std::string& answer)
{
    if (answer == APP_VERSION) {
        check.running = true;
        return;
    }
    stop_other_daemons();
    check.stopped_others = true;
}

} // namespace

std::vector<DaemonWindow> find_daemon_windows()
{
    std::vector<DaemonWindow> found;
    const DWORD self = GetCurrentProcessId();
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, DAEMON_WINDOW_CLASS, nullptr))) {
        DWORD process_id = 0;
        GetWindowThreadProcessId(window, &process_id);
        if (process_id != 0 && process_id != self)
            found.push_back({ window, process_id });
    }
    return found;
}

std::vector<DaemonWindow> first_window_per_process(const std::vector<DaemonWindow>& windows)
{
    std::vector<DaemonWindow> first;
    for (const DaemonWindow& candidate : windows) {
        const bool seen = std::any_of(first.begin(), first.end(),
            [&](const DaemonWindow& kept) { return kept.process_id == candidate.process_id; });
        if (!seen)
            first.push_back(candidate);
    }
    return first;
}

void stop_other_daemons()
{
    if (const UniqueFile pipe = connect_pipe()) {
        DWORD written = 0;
        WriteFile(pipe.get(), &CMD_QUIT, 1, &written, nullptr);
    }
    for (const DaemonWindow& daemon : first_window_per_process(find_daemon_windows()))
        close_daemon_process(daemon);
}

DaemonCheck check_daemon()
{
    DaemonCheck check;
    if (const std::optional<std::string> answer = query_daemon_version()) {
        decide(check, *answer);
        return check;
    }
    if (!daemon_mutex_exists()) {
        // No daemon at all answers at once; only windows left by a dead one are closed.
        if (!find_daemon_windows().empty()) {
            stop_other_daemons();
            check.stopped_others = true;
        }
        return check;
    }
    // A daemon that is still starting holds the mutex before its pipe is served.
    while (check.further_queries < FURTHER_QUERIES) {
        Sleep(QUERY_PAUSE_MS);
        ++check.further_queries;
        if (const std::optional<std::string> answer = query_daemon_version()) {
            decide(check, *answer);
            return check;
        }
    }
    stop_other_daemons();
    check.stopped_others = true;
    return check;
}

bool is_daemon_running()
{
    return check_daemon().running;
}

} // namespace frameloft
