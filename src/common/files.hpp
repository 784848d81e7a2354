#pragma once

#include "common/error.hpp"

#include <cstdint>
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

// True when a regular file is at path. Symbolic links and junctions are
// followed; a folder, or a link or junction that cannot be followed, does not
// count. Any failure to read the attributes means no.
bool is_regular_file(const std::string& path);

// True when anything (a file or a folder) is at path, links followed.
bool entry_exists(const std::string& path);

// Creates a folder with its missing parents; an existing folder is no failure.
// Otherwise the system error code of the failing call: a file in the place of
// the folder or of a parent gives ERROR_ALREADY_EXISTS (183).
[[nodiscard]] std::optional<uint32_t> create_folder_with_parents(const std::string& path);

// Writes all the bytes to an open file (a HANDLE, kept as void* so that this
// header needs no windows.h).
Result<void> write_all(void* file, std::string_view bytes);

// The whole content of a file.
Result<std::string> read_file(const std::string& path);

// Replaces a file's whole content atomically: the bytes go to a temporary file
// in the same folder, which is flushed and then moved over the target. A
// failure leaves the previous file as it was.
Result<void> write_file_atomic(const std::string& path, std::string_view bytes);

} // namespace frameloft
