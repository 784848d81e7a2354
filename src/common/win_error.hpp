#pragma once

#include "common/error.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// The text that a DLL of the system folder holds in its message table for a
// code, without its line break; none when it holds none.
std::optional<std::string> module_message(std::string_view dll, DWORD code);

// The system's text for an error code: WinHTTP's own codes (12001 to 12999)
// take winhttp.dll's, every other code and an HRESULT the system's; none when
// there is none.
std::optional<std::string> system_message(DWORD code);

// For tests: the texts of WinHTTP's codes come from the message table of this
// DLL (a full path) from now on; nullopt goes back to winhttp.dll of the
// system folder.
void use_winhttp_message_dll(std::optional<std::string> path);

// The system's text for an error code and the code, e.g. "Access is denied.
// (os error 5)"; where the system has no text, the fallback given, or the
// code alone.
Error system_error(DWORD code, const char* fallback = nullptr);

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
