#pragma once

#include <string_view>

namespace frameloft {

// The main program's error box: no owner window, caption "Frameloft Error",
// MB_ICONERROR; returns when the user closes it.
void show_error(std::string_view text) noexcept;

} // namespace frameloft
