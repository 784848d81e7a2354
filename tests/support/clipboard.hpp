#pragma once

#include <optional>
#include <string>

namespace frameloft::testing {

// The clipboard's Unicode text as this Wine desktop sees it; nullopt when it
// holds none or stays open elsewhere for five seconds.
std::optional<std::string> clipboard_text();

} // namespace frameloft::testing
