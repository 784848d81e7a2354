#pragma once

#include <string_view>

namespace frameloft {

// Removes every character with the Unicode White_Space property from both ends
// of a UTF-8 text.
std::string_view trim_white_space(std::string_view utf8);

} // namespace frameloft
