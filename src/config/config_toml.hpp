#pragma once

#include "config/config.hpp"

#include <string>
#include <string_view>

namespace frameloft {

// The two-line text form of config.toml.
Result<std::string> format_config(const Config& config);

// A value as a TOML string, in the plainest form that holds it.
std::string toml_string(std::string_view value);

// Maps a config.toml document onto Config; the error is the TOML reader's or
// the mapping's own message.
Result<Config> parse_config(std::string_view text);

} // namespace frameloft
