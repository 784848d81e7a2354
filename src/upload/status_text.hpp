#pragma once

#include <string>

namespace frameloft {

// "<code> <standard reason phrase>", or "<code> <unknown status code>" for a
// code without one; the server's own reason phrase is never used.
std::string status_text(int code);

} // namespace frameloft
