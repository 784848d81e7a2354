#pragma once

#include "common/error.hpp"

#include <windows.h>

namespace frameloft::http {

// A failed WinHTTP call: what was being done, over the reason.
Error winhttp_error(const char* what, DWORD code);

} // namespace frameloft::http
