#pragma once

#include "common/error.hpp"

#include <windows.h>

namespace frameloft {

// The system's text for an error code, e.g. "Access is denied. (os error 5)".
Error system_error(DWORD code);

// system_error(GetLastError()): call it right after the failing call.
Error last_error();

} // namespace frameloft
