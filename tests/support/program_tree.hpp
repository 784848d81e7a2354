#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace frameloft::testing {

// A program started in a job of its own, so that the test can wait until it
// and every process it started, directly or not, have ended: the point after
// which nothing more can come of it.
class ProgramTree {
public:
    // The arguments are quoted as the program's command line needs them; the
    // program runs in the working folder, or in this process's current one
    // when that is empty.
    ProgramTree(
        const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder = {});

    // A start that fails is a test failure that names the program and the system's reason.
    bool started() const { return static_cast<bool>(process_); }
    // Why the program could not be started: its path and the system's text.
    const std::string& start_failure() const { return start_failure_; }
    const UniqueHandle& process() const { return process_; }
    DWORD id() const { return id_; }
    // True when no process of the tree runs any more within the time; false
    // also when the tree cannot be told (the program is in no job).
    bool wait_for_all(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // Ends every process of the tree, or the program alone when it is in no job.
    void end_all() const;

private:
    UniqueHandle job_;
    UniqueHandle process_;
    DWORD id_ = 0;
    std::string start_failure_;
};

} // namespace frameloft::testing
