#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// The Windows tools that the programs start (net, taskkill, icacls, cmd,
// PowerShell) are named by their full path in one folder, passed as the
// application name, and run with that folder as their current folder: a file
// of the same name beside a program or in its current folder is never run in
// their place, and a tool never works in a folder that it could hold open.

// The system folder (GetSystemDirectoryW); none when it cannot be had.
[[nodiscard]] std::optional<std::string> system_folder();

// The folder the tools are started from and run in: the system folder, unless
// a test has named another one; none when it cannot be had, and then no tool
// is started at all.
[[nodiscard]] std::optional<std::string> tool_folder();

// Runs a tool from the tool folder without a window and waits for it, as
// run_hidden_and_wait does. The tool receives the command line "<its name>
// <arguments>", its name being its file name without ".exe": for instance
// run_tool_hidden("net.exe", { "session" }) gives "net session". None when it
// was not started.
[[nodiscard]] std::optional<uint32_t> run_tool_hidden(
    std::string_view relative_path, const std::vector<std::string>& arguments);

// For tests: the tools come from this folder from now on; an empty text stands
// for a system folder that cannot be had, and nullopt goes back to the system
// folder.
void use_tool_folder(std::optional<std::string> folder);

} // namespace frameloft
