#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace frameloft {

// What others could do with the right to change an object: rewrite a file, or
// put files into a folder and take them out of it.
enum class Guarded { File, Folder };

// True when only this user, the administrators, the system and TrustedInstaller
// can change the object that the descriptor (its owner and DACL) protects: the
// owner is one of them, since an owner may always rewrite the DACL, and no ACE
// that applies to the object itself allows anyone else to write, append,
// delete, or change its permissions or its owner (for a folder: to add files or
// folders, or to delete what it holds), generic rights included. A descriptor
// without a DACL, or with a NULL one, allows everyone everything. Deny ACEs are
// not relied on: a right denied to one group may reach a user through another.
[[nodiscard]] bool only_trusted_can_change(PSECURITY_DESCRIPTOR descriptor, Guarded guarded);

// The owner and DACL of a file or folder, links followed; empty when they
// cannot be read.
[[nodiscard]] UniqueLocal read_security(const std::string& path);

// Reads the security of a path: read_security in the product, descriptors made
// up from SDDL in tests (Wine makes up its own from the Unix file modes).
using SecurityLookup = std::function<UniqueLocal(const std::string& path)>;

// find_ffmpeg with the security of the candidates outside the program folder,
// and of their folders, read through security_of.
std::optional<std::string> find_ffmpeg(const SecurityLookup& security_of);

} // namespace frameloft
