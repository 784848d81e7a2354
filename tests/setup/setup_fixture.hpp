#pragma once

#include "common/handle.hpp"
#include "support/scoped_variable.hpp"
#include "support/stand_in_log.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <optional>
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

// A message box that appeared with this caption: its text, once it shows.
struct ShownBox {
    void* window = nullptr;
    std::string text;
};
std::optional<ShownBox> wait_for_message_box(
    const std::string& caption, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Presses a button (IDOK, IDYES, IDNO) of a message box.
void press_button(const ShownBox& box, int button);

// Starts a program with arguments in a working folder (this process's current
// one when empty); the process, to be waited for.
UniqueHandle start_program(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder = {});

// True when the process ended within the time.
bool wait_for_exit(const UniqueHandle& process, std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace frameloft::testing
