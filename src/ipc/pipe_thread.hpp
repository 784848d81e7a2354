#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <thread>

namespace frameloft {

// The daemon's pipe thread: pipe_server_thread(window, pipe) on a thread of
// its own, which notes when it has ended.
class PipeThread {
public:
    // Starts the thread; throws std::system_error when it cannot be started.
    PipeThread(HWND window, UniqueFile pipe);
    ~PipeThread();
    PipeThread(const PipeThread&) = delete;
    PipeThread& operator=(const PipeThread&) = delete;

    bool has_ended() const;

    // Lets the thread end with the daemon, once daemon_running is false. A
    // thread still waiting for a client is woken by a connection opened as
    // every client opens it (identification only), and joined; one that a
    // client being served holds longer than a second is let go. A thread that
    // has ended already gets no connection: its pipe is closed, and the name
    // may be another daemon's by now.
    void end();

private:
    void let_go();

    UniqueHandle ended_;
    std::thread thread_;
};

} // namespace frameloft
