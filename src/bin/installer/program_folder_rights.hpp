#pragma once

#include "common/error.hpp"
#include "ffmpeg/trusted_place.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// The administrators group as icacls names it: by its SID, after a "*", so
// that no language's name for the group is needed.
inline constexpr std::string_view ADMINISTRATORS_SID = "*S-1-5-32-544";

// The owner and DACL of a file or folder by its path; empty when they cannot
// be read.
[[nodiscard]] UniqueLocal read_named_security(const std::string& path);

// Reads the rights of a path: read_named_security in the product, descriptors
// made up from SDDL in tests (Wine makes up its own from the Unix file modes).
using SecurityLookup = std::function<UniqueLocal(const std::string& path)>;

// Gives the program folder and every entry in it to the administrators and
// resets their rights to those they inherit, so that from then on no user may
// change them. Acts on each entry itself: a junction or symbolic link in the
// folder gets its own rights changed, never those of what it leads to.
void take_back_program_folder();

// Reads back the rights of the program folder and of each file kept in it:
// each must pass the rule that ffmpeg.exe's other places pass (a trusted
// owner, no entry that lets anyone else change it). The first that fails, or
// whose rights cannot be read, is the error.
[[nodiscard]] Result<void> check_program_folder_rights(
    const std::vector<std::string>& kept_files, const SecurityLookup& security_of);

} // namespace frameloft
