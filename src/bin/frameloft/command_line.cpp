/*
 * Reads the process command line as UTF-8 strings and checks it for the daemon switch.
 */
#include "frameloft/command_line.hpp"

#include "common/utf.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

namespace frameloft {

bool asks_for_daemon(const std::vector<std::string>& arguments)
{
    return std::ranges::any_of(arguments, [](const std::string& a) { return a == "--daemon" || a == "-d"; });
}

std::vector<std::string> program_arguments()
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // When parsing fails the list is empty, so asks_for_daemon is false and the program runs as a
    // client.
    if (!wide)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(to_utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

} // namespace frameloft
