#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// What one call of a buffer-filling Win32 function answered.
struct BufferFill {
    enum Status { done, grow, failed } status;
    size_t length; // done: characters written; grow: characters needed (0 = unknown)
};

// Calls fill(buffer, capacity) with a growing buffer until the result fits.
template <class Fill> std::optional<std::wstring> read_into_growing_buffer(Fill fill)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const BufferFill result = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        switch (result.status) {
        case BufferFill::done:
            buffer.resize(result.length);
            return buffer;
        case BufferFill::failed:
            return std::nullopt;
        case BufferFill::grow:
            buffer.resize(result.length > buffer.size() ? result.length : buffer.size() * 2);
            break;
        }
    }
}

// The answer of a call that returns the characters it wrote, the size it
// needs (terminator included) when the buffer is too small, or 0 when it
// fails, as GetFullPathNameW and GetFinalPathNameByHandleW do.
inline BufferFill length_or_needed(DWORD length, DWORD capacity)
{
    if (length == 0)
        return { BufferFill::failed, 0 };
    if (length >= capacity)
        return { BufferFill::grow, length };
    return { BufferFill::done, length };
}

// The full path of a loaded module (the running program for nullptr), as UTF-16.
std::optional<std::wstring> module_file_name(HMODULE module = nullptr);

// An environment variable's value, as UTF-16 (it may hold unpaired surrogates);
// nullopt when it is not set.
std::optional<std::wstring> environment_variable(std::wstring_view name);

} // namespace frameloft
