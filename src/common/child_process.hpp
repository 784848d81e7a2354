#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frameloft {

// Every program is named by its full path, which is passed as the application
// name: nothing is looked up in a search path. The command line is what the
// program receives, its own name first.

// Runs a program without a console window, with an empty standard input and its
// output thrown away, and waits for it. Returns its exit code, or nullopt when
// it could not be started.
std::optional<uint32_t> run_hidden_and_wait(const std::string& program, const std::string& command_line);

// Starts a program with its arguments and lets it go: its handles are closed at
// once and it is never waited for. It runs in working_folder, or in this
// program's current folder when that is empty. False when it could not be
// started.
bool start_detached(const std::string& program, const std::vector<std::string>& arguments, uint32_t creation_flags,
    const std::string& working_folder = {});

// The same for a command line written out whole, for programs such as cmd that
// read their command line by rules of their own.
bool start_command_line_detached(const std::string& program, const std::string& command_line, uint32_t creation_flags,
    const std::string& working_folder = {});

} // namespace frameloft
