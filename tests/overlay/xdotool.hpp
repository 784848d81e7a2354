#pragma once

#include <string>
#include <vector>

namespace frameloft::testing {

// Runs xdotool (a Linux program; Wine passes the X pointer and keys it makes
// on as real input) and waits until it has finished. Returns "" on success,
// otherwise what went wrong.
[[nodiscard]] std::string xdotool(const std::vector<std::string>& arguments);

} // namespace frameloft::testing
