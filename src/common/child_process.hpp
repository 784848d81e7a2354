#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frameloft {

// Every program is named by its full path, which is passed as the application
// name: nothing is looked up in a search path. The command line is what the
// program receives, its own name first. A program runs in the working folder
// given, or in this program's current folder when that is empty.

// The call that makes a process from its application name, command line,
// creation flags, current folder and start-up information, as CreateProcessW
// does. The starts below differ from one another only in this call.
using MakeProcess = std::function<BOOL(const wchar_t* application, wchar_t* command_line, DWORD creation_flags,
    const wchar_t* current_folder, STARTUPINFOW& startup, PROCESS_INFORMATION& started)>;

// CreateProcessW, tried again when the new process ended while it was being
// set up (ERROR_INTERNAL_ERROR): Wine answers so now and then on a busy
// machine, and the same start made again succeeds. Every CreateProcessW start
// of this system goes through it.
BOOL create_process(const wchar_t* application, wchar_t* command_line, BOOL inherit_handles, DWORD creation_flags,
    const wchar_t* current_folder, STARTUPINFOW& startup, PROCESS_INFORMATION& started, void* environment = nullptr);

// Runs a program without a console window, with an empty standard input and its
// output thrown away, and waits for it. Returns its exit code, or nullopt when
// it could not be started.
std::optional<uint32_t> run_hidden_and_wait(
    const std::string& program, const std::string& command_line, const std::string& working_folder);

// Starts a program with its arguments and lets it go: its handles are closed at
// once and it is never waited for. The process is made by the call given, or,
// without one, by CreateProcessW handing it no handle. False when it could not
// be started.
bool start_detached(const std::string& program, const std::vector<std::string>& arguments, uint32_t creation_flags,
    const std::string& working_folder = {}, const MakeProcess& make = {});

// The same for a command line written out whole, for programs such as cmd that
// read their command line by rules of their own.
bool start_command_line_detached(const std::string& program, const std::string& command_line, uint32_t creation_flags,
    const std::string& working_folder = {});

// A started process whose first thread does not run yet: it runs once the
// value that holds it goes, and is never waited for.
class HeldProcess {
public:
    explicit HeldProcess(UniqueHandle thread);
    ~HeldProcess();
    HeldProcess(HeldProcess&&) = default;
    HeldProcess& operator=(HeldProcess&&) = delete;

private:
    UniqueHandle thread_;
};

// Starts a program from a command line written out whole, held until the
// returned value goes; none when it could not be started.
[[nodiscard]] std::optional<HeldProcess> start_command_line_held(const std::string& program,
    const std::string& command_line, uint32_t creation_flags, const std::string& working_folder);

} // namespace frameloft
