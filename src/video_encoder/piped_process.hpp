#pragma once

#include "common/error.hpp"
#include "common/handle.hpp"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace frameloft {

// A program run with pipes to its standard input and error output, as
// ffmpeg.exe is (the plain starts of the system's tools are
// common/child_process): the process, its first thread and, when asked for,
// the read end of its standard error.
struct PipedProcess {
    UniqueHandle process;
    UniqueHandle thread;
    UniqueFile error_output;
};

// Which standard streams are pipes; the others, and standard output always, go
// to the null device.
struct ProcessPipes {
    bool input_pipe = false;
    bool error_pipe = false;
};

struct SpawnedProcess {
    PipedProcess child;
    // The write end of the child's standard input, when asked for.
    UniqueFile input;
};

// Starts program with arguments (no shell, CREATE_NO_WINDOW, the environment
// and working folder inherited). Only the child's ends of its streams are
// inherited. The error is the system's; callers put their own text on top.
[[nodiscard]] Result<SpawnedProcess> spawn_piped_process(
    const std::string& program, const std::vector<std::string>& arguments, ProcessPipes streams);

struct PipedExit {
    DWORD exit_code = 0;
    // Everything the child wrote to its standard error (empty without the pipe).
    std::string error_output;
};

// Waits for the child to end, collecting its standard error meanwhile. When it
// has not ended within bound it is terminated and the result is an error.
[[nodiscard]] Result<PipedExit> wait_piped_process(PipedProcess& child, std::chrono::milliseconds bound);

// Writes every byte to a pipe from spawn_piped_process. A write that is not taken
// within bound is cancelled and fails.
[[nodiscard]] Result<void> write_to_piped_process(
    HANDLE pipe, std::span<const uint8_t> bytes, std::chrono::milliseconds bound);

} // namespace frameloft
