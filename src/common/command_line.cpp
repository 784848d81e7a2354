#include "common/command_line.hpp"

namespace frameloft {

namespace {

bool needs_quotes(std::string_view argument)
{
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

} // namespace

std::string quote_argument(std::string_view argument)
{
    if (!needs_quotes(argument))
        return std::string(argument);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a double quote.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    // The closing quote must not be escaped by a trailing backslash.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string join_command_line(std::string_view program, const std::vector<std::string>& arguments)
{
    std::string line = quote_argument(program);
    for (const std::string& argument : arguments) {
        line += ' ';
        line += quote_argument(argument);
    }
    return line;
}

} // namespace frameloft
