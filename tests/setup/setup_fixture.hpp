#pragma once

#include "common/handle.hpp"
#include "support/message_box.hpp"
#include "support/scoped_variable.hpp"
#include "support/stand_in_log.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace frameloft::testing {

// The stand-in tool built beside this test, and the built programs.
std::string stand_in_program();
std::string built_program(const std::string& name);

// Copies the stand-in into a folder under each of the names (e.g. "net.exe").
void place_stand_ins(const std::string& folder, const std::vector<std::string>& names);

// Removes the program folder with everything in it (test set-up and tear-down).
void remove_install_dir();

// Starts a program with arguments in a working folder (this process's current
// one when empty); the process, to be waited for.
UniqueHandle start_program(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder = {});

// True when the process ended within the time.
bool wait_for_exit(const UniqueHandle& process, std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace frameloft::testing
