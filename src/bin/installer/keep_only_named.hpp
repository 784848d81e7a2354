#pragma once

#include "common/error.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// Removes every entry of the folder whose name is not one of the names
// (compared as the file system does, without regard to case): a link or
// junction itself, never what it leads to; a real subfolder with all it
// holds; a read-only entry too. The first entry that cannot be removed is the
// error, named by its path.
[[nodiscard]] Result<void> keep_only_named(const std::string& folder, const std::vector<std::string_view>& names);

} // namespace frameloft
