#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// The daemon's answer to a version query as the client compares it: the bytes
// read as UTF-8 (invalid sequences become U+FFFD), trimmed of white space;
// nullopt when nothing is left.
std::optional<std::string> parse_version_answer(std::string_view bytes);

} // namespace frameloft
