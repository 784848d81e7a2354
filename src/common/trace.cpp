#include "common/trace.hpp"

#include <windows.h>

#include <exception>

namespace frameloft {

void trace_caught_exception(const wchar_t* where) noexcept
{
    // No allocation here: the exception may well be an out-of-memory one.
    OutputDebugStringW(L"Frameloft: ");
    OutputDebugStringW(where);
    try {
        throw;
    } catch (const std::exception& caught) {
        OutputDebugStringW(L": ");
        OutputDebugStringA(caught.what());
    } catch (...) {
        OutputDebugStringW(L": an exception of unknown type");
    }
    OutputDebugStringW(L"\n");
}

} // namespace frameloft
