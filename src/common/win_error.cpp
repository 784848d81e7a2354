#include "common/win_error.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/system_tools.hpp"
#include "common/text.hpp"
#include "common/utf.hpp"

namespace frameloft {
namespace {

// WinHTTP's codes take the block from 12001 that the system keeps for the
// Internet libraries; the system's own table has no text for them.
constexpr DWORD INTERNET_ERROR_FIRST = 12001;
constexpr DWORD INTERNET_ERROR_LAST = 12999;

std::optional<std::string> formatted(DWORD source, HMODULE module, DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | source, module,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const UniqueLocal owned(buffer);
    if (!length || !buffer)
        return std::nullopt;
    const std::string text(trim_white_space(to_utf8({ buffer, length })));
    if (text.empty())
        return std::nullopt;
    return text;
}

// As data: only the message table is read, and none of the DLL's code runs.
std::optional<std::string> message_of_dll(const std::string& path, DWORD code)
{
    const UniqueModule module(
        LoadLibraryExW(to_wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module)
        return std::nullopt;
    return formatted(FORMAT_MESSAGE_FROM_HMODULE, module.get(), code);
}

std::optional<std::string> named_winhttp_message_dll;

std::optional<std::string> winhttp_message(DWORD code)
{
    if (named_winhttp_message_dll)
        return message_of_dll(*named_winhttp_message_dll, code);
    return module_message("winhttp.dll", code);
}

} // namespace

std::optional<std::string> module_message(std::string_view dll, DWORD code)
{
    const std::optional<std::string> folder = system_folder();
    if (!folder)
        return std::nullopt;
    // By its full path: a DLL of the same name elsewhere is never read.
    return message_of_dll(join_path(*folder, dll), code);
}

std::optional<std::string> system_message(DWORD code)
{
    if (code >= INTERNET_ERROR_FIRST && code <= INTERNET_ERROR_LAST)
        return winhttp_message(code);
    return formatted(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
}

void use_winhttp_message_dll(std::optional<std::string> path)
{
    named_winhttp_message_dll = std::move(path);
}

Error system_error(DWORD code, const char* fallback)
{
    std::optional<std::string> text = system_message(code);
    if (!text && fallback)
        text = fallback;
    const std::string suffix = "(os error " + std::to_string(code) + ")";
    return Error(text ? *text + " " + suffix : suffix);
}

Error last_error()
{
    return system_error(GetLastError());
}

} // namespace frameloft
