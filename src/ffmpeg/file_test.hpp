#pragma once

#include <string>

namespace frameloft {

// True when a regular file is at path. Symbolic links and junctions are
// followed; a folder, or a link or junction that cannot be followed, does not
// count. Any failure to read the attributes means no.
bool is_regular_file(const std::string& path);

// True when anything (a file or a folder) is at path, links followed.
bool entry_exists(const std::string& path);

} // namespace frameloft
