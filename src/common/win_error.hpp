#pragma once

#include "common/error.hpp"

#include <windows.h>

#include <optional>

namespace frameloft {

// The system's text for an error code, e.g. "Access is denied. (os error 5)".
Error system_error(DWORD code);

// system_error(GetLastError()): call it right after the failing call.
Error last_error();

// Why a Win32 call failed: the thread's last-error code as the call left it.
struct Win32Failure {
    DWORD code;
    Error error() const { return system_error(code); }
};

// Wraps a Win32 call's result, e.g. win32_failure(BitBlt(...)): none when the
// result means success (TRUE, a non-zero count, a valid handle or owner), else
// the last-error code, read before a destructor or a clean-up call can
// overwrite it.
template <class T> [[nodiscard]] std::optional<Win32Failure> win32_failure(const T& result)
{
    if (result)
        return std::nullopt;
    return Win32Failure { GetLastError() };
}

} // namespace frameloft
