#pragma once

#include "common/user_sid.hpp"

#include <functional>
#include <optional>
#include <string>

namespace frameloft {

// The owner of a file, the target of a link; none when it cannot be read.
std::optional<Sid> file_owner(const std::string& path);

// True for the owners whose files this user may run: the user, the
// administrators group and the system. Other users cannot replace such files.
bool is_trusted_owner(PSID owner);

// Reads a file's owner: file_owner in the product, a stand-in in tests.
using OwnerLookup = std::function<std::optional<Sid>(const std::string& path)>;

// find_ffmpeg with the owners of the candidates outside the program folder
// read through owner_of.
std::optional<std::string> find_ffmpeg(const OwnerLookup& owner_of);

} // namespace frameloft
