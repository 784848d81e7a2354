#pragma once

#include "common/handle.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// Marks the copy that a setup program starts with administrator rights, so
// that it never asks for them again: where the elevation test keeps failing
// even after the prompt was accepted, every copy would otherwise start the next.
inline constexpr std::string_view ELEVATED_COPY_SWITCH = "--elevated-copy";

// The process's command line split by the system's rules, the program first.
[[nodiscard]] std::vector<std::string> command_line_arguments();

// True when one of the arguments is ELEVATED_COPY_SWITCH.
[[nodiscard]] bool is_elevated_copy(const std::vector<std::string>& arguments);

// True unless this process's token says that it is not elevated
// (TokenElevation), whatever "net session" answers: a token that cannot be
// read counts as elevated, so that an administrator's rights are never taken
// for the user's own.
[[nodiscard]] bool token_is_elevated();

// Starts this program again through the "runas" verb with the parameters and
// ELEVATED_COPY_SWITCH. The started copy's process; empty when the program's
// own path cannot be had or the copy did not start (a refused prompt).
UniqueHandle relaunch_elevated(const std::string& parameters);

} // namespace frameloft
