#pragma once

#include <string>

namespace frameloft {

// Starts the program at this path in the background with the one argument
// "--daemon", without a console window and without waiting for it. Nothing
// happens unless the path names an existing regular file; a start failure is
// ignored.
void spawn_daemon(const std::string& program);

} // namespace frameloft
