#pragma once

#include <windows.h>

#include <vector>

namespace frameloft {

struct DaemonWindow {
    HWND window;
    DWORD process_id;

    bool operator==(const DaemonWindow&) const = default;
};

// The windows of the daemon class that belong to other processes, in the
// order the system lists them.
std::vector<DaemonWindow> find_daemon_windows();

// The first window of each process, in list order: a process is closed and
// waited for once, however many daemon windows it has.
std::vector<DaemonWindow> first_window_per_process(const std::vector<DaemonWindow>& windows);

// Tells a daemon on the pipe to quit, then closes every other process's daemon
// window and terminates the process if it is still there after 250 ms.
void stop_other_daemons();

// How the daemon check came to its answer.
struct DaemonCheck {
    bool running = false; // a daemon of this version answered
    int further_queries = 0; // retries made because the mutex marked a daemon
    bool stopped_others = false; // stop_other_daemons was called
};

DaemonCheck check_daemon();

// True only when a daemon of this program's version answers; a daemon that
// answers otherwise, a stale daemon window and a daemon that keeps silent are
// stopped.
bool is_daemon_running();

} // namespace frameloft
