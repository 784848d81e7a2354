#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace frameloft::testing {

// The peer program built beside the tests.
std::string peer_program();

// One running ipc_peer process, terminated when the value goes if it still runs.
class PeerProcess {
public:
    // Starts `ipc_peer <arguments...>` and does not wait.
    explicit PeerProcess(const std::vector<std::string>& arguments);
    // Starts another program the same way.
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    PeerProcess(PeerProcess&&) = default;

    // Starts `ipc_peer <mode> <log> <ready event>`; ready() tells whether it
    // reported ready before it ended.
    static PeerProcess started_ready(const std::string& mode, const std::string& log);

    bool started() const { return static_cast<bool>(process_); }
    bool ready() const { return ready_; }
    DWORD id() const { return id_; }
    bool has_ended() const;
    bool wait_end(DWORD timeout_ms = 20000) const;
    DWORD exit_code() const;

private:
    UniqueHandle process_;
    DWORD id_ = 0;
    bool ready_ = false;
};

// Runs `ipc_peer <arguments...>` to its end; its exit code, or ~0 when it
// could not be run.
DWORD run_peer(const std::vector<std::string>& arguments);

// The lines of a text file; none when it is missing.
std::vector<std::string> read_lines(const std::string& path);

} // namespace frameloft::testing
