#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// Makes a value safe inside a single-quoted PowerShell literal: every single
// quote (the ASCII one and the typographic ones U+2018 to U+201B, which
// PowerShell reads as the same) is doubled and nothing else changes. The
// caller writes the enclosing quotes.
[[nodiscard]] std::string quote_for_powershell(std::string_view text);

} // namespace frameloft
