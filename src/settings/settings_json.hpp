#pragma once

#include "settings/settings.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// Reads a settings.json document strictly; nullopt when it is unreadable.
std::optional<AppSettings> parse_settings(std::string_view text);

// The exact text form of settings.json.
std::string format_settings(const AppSettings& settings);

} // namespace frameloft
