#pragma once

#include "common/handle.hpp"
#include "support/message_box.hpp"
#include "support/program_tree.hpp"
#include "support/running_processes.hpp"
#include "support/scoped_variable.hpp"
#include "support/stand_in_log.hpp"
#include "support/temp_folder.hpp"
#include "support/tool_stand_ins.hpp"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace frameloft::testing {

// The built programs (e.g. "uninstall.exe"), and their builds under test,
// whose tools come from the folder that StandInTools names
// ("uninstall_under_test.exe", "frameloft_installer_under_test.exe").
std::string built_program(const std::string& name);
std::string program_under_test(const std::string& name);

// A file's path in the program folder.
std::string installed(const std::string& name);

// Removes the program folder with everything in it (test set-up and tear-down).
void remove_install_dir();

// The icon of a message box, told from the pixels it shows.
enum class BoxIcon { none, information, question, warning, error, unknown };

// What a message box shows beside its text, read from the box itself: the ids
// of its visible buttons in ascending order, and its icon.
struct BoxLook {
    std::vector<int> buttons;
    BoxIcon icon;
    bool operator==(const BoxLook&) const = default;
};
BoxLook read_box_look(const MessageBoxSeen& box);
void PrintTo(const BoxLook& look, std::ostream* out);

// Starts a program with arguments in a working folder (this process's current
// one when empty); the process, to be waited for.
UniqueHandle start_program(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder = {});

// True when the process ended within the time.
bool wait_for_exit(const UniqueHandle& process, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// True when a process runs from this program file (its full path).
bool program_runs(const std::string& path);
// True when the process with this id runs from this program file.
bool process_runs(DWORD id, const std::string& path);

// True when the process runs none of its threads yet: it was started
// suspended and has not been let go.
bool is_held(DWORD process);

// This test process plays the desktop shell while the value lives: its window
// is the shell window, whose process's token the elevated installer starts
// the programs with.
class PlayedShell {
public:
    PlayedShell();
    ~PlayedShell();
    PlayedShell(const PlayedShell&) = delete;
    PlayedShell& operator=(const PlayedShell&) = delete;
    explicit operator bool() const { return played_; }

private:
    HWND window_;
    bool played_;
};

} // namespace frameloft::testing
