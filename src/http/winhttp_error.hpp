#pragma once

#include "common/error.hpp"

#include <windows.h>

namespace frameloft::http {

// A failed WinHTTP call: what was being done, over the reason: the system's
// text for the code (winhttp.dll's for WinHTTP's own), or a text of ours
// where it has none, and the code.
Error winhttp_error(const char* what, DWORD code);

} // namespace frameloft::http
