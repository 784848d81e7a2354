#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace frameloft::testing {

// The running processes of an image name ("winebrowser.exe") that this
// process started, itself or through a call such as ShellExecuteW.
std::vector<DWORD> own_child_processes(const std::wstring& image);

// Waits until no such process runs any more; false when one still does at the bound.
[[nodiscard]] bool own_child_processes_ended(
    const std::wstring& image, std::chrono::milliseconds bound = std::chrono::seconds(20));

} // namespace frameloft::testing
