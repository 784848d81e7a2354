#pragma once

#include "common/error.hpp"
#include "common/handle.hpp"

#include <string>

namespace frameloft {

// Deletes the file at path, if there is one, and creates a new one in its
// place for writing, shared as the caller says. A file that is rewritten keeps
// its owner and rights (and shares them with every hard link to it); only a
// new file takes the creator's owner, which for an elevated administrator is
// the administrators group, and the folder's inherited rights. A file that
// cannot be deleted (held open, a running program) stays as it was.
[[nodiscard]] Result<UniqueFile> create_fresh_file(const std::string& path, DWORD share);

} // namespace frameloft
