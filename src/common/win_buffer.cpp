#include "common/win_buffer.hpp"

namespace frameloft {

std::optional<std::wstring> module_file_name(HMODULE module)
{
    return read_into_growing_buffer([module](wchar_t* buffer, DWORD capacity) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetModuleFileNameW(module, buffer, capacity);
        if (n == 0)
            return BufferFill { BufferFill::failed, 0 };
        // A full buffer means the path was cut short.
        if (n >= capacity || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            return BufferFill { BufferFill::grow, 0 };
        return BufferFill { BufferFill::done, n };
    });
}

std::optional<std::wstring> environment_variable(std::wstring_view name)
{
    const std::wstring key(name);
    return read_into_growing_buffer([&key](wchar_t* buffer, DWORD capacity) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(key.c_str(), buffer, capacity);
        // 0 is both "not set" and "set to the empty value"; the last error tells them apart.
        if (n == 0) {
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? BufferFill { BufferFill::failed, 0 }
                                                            : BufferFill { BufferFill::done, 0 };
        }
        if (n >= capacity)
            return BufferFill { BufferFill::grow, n };
        return BufferFill { BufferFill::done, n };
    });
}

} // namespace frameloft
