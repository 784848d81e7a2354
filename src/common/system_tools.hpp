#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// The Windows tools that the programs start (net, taskkill, cmd, PowerShell)
// are named by their full path in one folder, passed as the application name:
// a file of the same name beside a program or in its current folder is never
// run in their place.

// The system folder (GetSystemDirectoryW); empty when it cannot be had.
[[nodiscard]] std::string system_folder();

// The folder the tools are started from: the system folder, unless a test has
// named another one.
[[nodiscard]] std::string tool_folder();

// A tool's full path below the tool folder, e.g. tool_path("net.exe").
[[nodiscard]] std::string tool_path(std::string_view relative_path);

// Runs a tool from the tool folder without a window and waits for it, as
// run_hidden_and_wait does. The tool receives the command line "<its name>
// <arguments>", its name being its file name without ".exe": for instance
// run_tool_hidden("net.exe", { "session" }) gives "net session".
[[nodiscard]] std::optional<uint32_t> run_tool_hidden(
    std::string_view relative_path, const std::vector<std::string>& arguments);

// For tests: the tools come from this folder from now on; an empty text goes
// back to the system folder.
void use_tool_folder(std::string folder);

} // namespace frameloft
