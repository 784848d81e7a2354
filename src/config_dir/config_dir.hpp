#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// Stands in for %APPDATA% when that is unset or not valid Unicode.
inline constexpr std::string_view APPDATA_FALLBACK = "C:\\Users\\Default\\AppData\\Roaming";

// %APPDATA%\Frameloft, created with its parents on every call (a failure to
// create it is left to the file operations that follow).
std::string config_dir();

// config_dir() joined with a file name. When nothing exists there, a file of
// that name beside the running program is first copied in.
std::string config_file_path(std::string_view name);

} // namespace frameloft
