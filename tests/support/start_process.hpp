#pragma once

#include "common/error.hpp"
#include "common/handle.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace frameloft::testing {

// What the ways a test starts a program differ in; the defaults start it as a
// plain child of this program.
struct StartOptions {
    DWORD creation_flags = 0;
    // Passes on every inheritable handle of this program; the standard streams
    // below must be inheritable and need it.
    bool inherit_handles = false;
    // The child's standard streams, used when any of them is set.
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
    // The child's whole environment ("NAME=value" strings, each ending in a
    // NUL, and one more NUL), or this program's when empty.
    std::vector<wchar_t> environment;
    // The child's current folder, or this program's when empty.
    std::string working_folder;
};

struct StartedProcess {
    UniqueHandle process;
    UniqueHandle thread;
    DWORD id = 0;
};

// Starts a program with a command line written out whole, the program's own
// name first. The program is named by its full path; when it is empty the
// command line's first word names it, looked up as CreateProcess looks up.
// A start that fails names the program (or the command line) and gives the
// system's text and code for why.
Result<StartedProcess> start_process(
    const std::string& program, const std::string& command_line, const StartOptions& options = {});

} // namespace frameloft::testing
