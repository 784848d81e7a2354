#include "setup/elevation.hpp"

#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

namespace frameloft {

std::vector<std::string> command_line_arguments()
{
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; parts && i < count; ++i)
        arguments.push_back(to_utf8(parts[i]));
    if (parts)
        LocalFree(parts);
    return arguments;
}

bool is_elevated_copy(const std::vector<std::string>& arguments)
{
    return std::ranges::find(arguments, ELEVATED_COPY_SWITCH) != arguments.end();
}

bool token_is_elevated()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return true;
    const UniqueHandle token(raw);
    TOKEN_ELEVATION elevation {};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        return true;
    return elevation.TokenIsElevated != 0;
}

UniqueHandle relaunch_elevated(const std::string& parameters)
{
    const auto program = module_file_name();
    if (!program)
        return {};
    const std::wstring marked = to_wide(
        parameters.empty() ? std::string(ELEVATED_COPY_SWITCH) : parameters + " " + std::string(ELEVATED_COPY_SWITCH));
    SHELLEXECUTEINFOW execute { .cbSize = sizeof(SHELLEXECUTEINFOW),
        .fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC,
        .lpVerb = L"runas",
        .lpFile = program->c_str(),
        .lpParameters = marked.c_str(),
        .nShow = SW_SHOWNORMAL };
    if (!ShellExecuteExW(&execute))
        return {};
    return UniqueHandle(execute.hProcess);
}

} // namespace frameloft
