#include "common/win_error.hpp"

#include "common/text.hpp"
#include "common/utf.hpp"

#include <string>

namespace frameloft {

Error system_error(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length && buffer)
        message = std::string(trim_white_space(to_utf8({ buffer, length })));
    if (buffer)
        LocalFree(buffer);
    const std::string suffix = "(os error " + std::to_string(code) + ")";
    return Error(message.empty() ? suffix : message + " " + suffix);
}

Error last_error()
{
    return system_error(GetLastError());
}

} // namespace frameloft
