#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// Removes every character with the Unicode White_Space property from both ends
// of a UTF-8 text.
std::string_view trim_white_space(std::string_view utf8);

// ASCII letters in lower case; every other byte as it is.
std::string ascii_lower(std::string_view text);

// True when the texts are equal once their ASCII letters are in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

} // namespace frameloft
