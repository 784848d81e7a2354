#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// One argument written so that CommandLineToArgvW (and the C runtime) read it
// back unchanged: left bare when it holds no blank and no double quote and is
// not empty, otherwise enclosed in double quotes with inner quotes and the
// backslashes before them escaped.
std::string quote_argument(std::string_view argument);

// The program and its arguments as one command line, each part quoted.
std::string join_command_line(std::string_view program, const std::vector<std::string>& arguments);

} // namespace frameloft
