#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft::testing {

struct RunningProcess {
    DWORD id;
    DWORD parent;
    std::wstring image; // the file name alone, "winebrowser.exe"
};

// Every process that runs now. A list that cannot be read fails the running
// test with the system's reason: read as empty, it would pass every check that
// some process does not run.
std::vector<RunningProcess> running_processes();

// The ids of the running processes that a process started, itself or through
// a call such as ShellExecuteW: those of one image name ("winebrowser.exe"),
// or all when the name is empty.
std::vector<DWORD> started_processes(DWORD parent, std::wstring_view image = {});

// Waits until no such process runs any more; false when one still does at the bound.
[[nodiscard]] bool started_processes_ended(
    DWORD parent, std::wstring_view image, std::chrono::milliseconds bound = std::chrono::seconds(20));

// The ids of the running processes of an image name.
std::vector<DWORD> processes_named(std::wstring_view image);

// The ids of a process's threads; a list that cannot be read fails the test.
std::vector<DWORD> process_threads(DWORD process);

} // namespace frameloft::testing
