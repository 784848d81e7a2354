#pragma once

#include <string>
#include <vector>

namespace frameloft {

// Starts a program (its full path) with the rights of the user whose desktop
// shell runs: the token of the shell window's process, as an elevated
// installer starts what the user will work with, in the working folder. Not
// waited for. False, with nothing started, when there is no shell window or its
// token cannot be used.
bool start_as_desktop_user(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder);

} // namespace frameloft
