/*
 * Shows the main program's error box; a failure in the text conversion or the box is traced rather
 * than thrown.
 */
#include "frameloft/error_box.hpp"

#include "common/trace.hpp"
#include "common/utf.hpp"

#include <windows.h>

namespace frameloft {

void show_error(std::string_view text) noexcept
{
    try {
        MessageBoxW(nullptr, to_wide(text).c_str(), L"Frameloft Error", MB_ICONERROR);
    } catch (...) {
        trace_caught_exception(L"the error box");
    }
}

} // namespace frameloft
