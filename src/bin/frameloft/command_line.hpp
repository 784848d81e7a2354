#pragma once

#include <string>
#include <vector>

namespace frameloft {

// True when any argument, the program path in the first place included, is
// "--daemon" or "-d".
[[nodiscard]] bool asks_for_daemon(const std::vector<std::string>& arguments);

// The program's arguments as CommandLineToArgvW reads them, in UTF-8.
[[nodiscard]] std::vector<std::string> program_arguments();

} // namespace frameloft
