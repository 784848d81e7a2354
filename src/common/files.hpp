#pragma once

#include "common/error.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// base + "\" + name; no second separator when base already ends with one, and
// just name when base is empty.
std::string join_path(std::string_view base, std::string_view name);

// The path without its last component ("C:\a\b.exe" → "C:\a").
std::string parent_folder(std::string_view path);

// True when a file-system entry's attributes can be read at path.
bool path_exists(const std::string& path);

// The folder of the running program.
std::optional<std::string> program_folder();

// Writes all the bytes to an open file.
Result<void> write_all(HANDLE file, std::string_view bytes);

// The whole content of a file.
Result<std::string> read_file(const std::string& path);

// Replaces a file's whole content atomically: the bytes go to a temporary file
// in the same folder, which is flushed and then moved over the target. A
// failure leaves the previous file as it was.
Result<void> write_file_atomic(const std::string& path, std::string_view bytes);

} // namespace frameloft
