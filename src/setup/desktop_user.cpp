#include "setup/desktop_user.hpp"

#include "common/command_line.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"

#include <windows.h>

namespace frameloft {
namespace {

// The primary token of the desktop shell's process; empty when there is none.
UniqueHandle desktop_user_token()
{
    const HWND shell = GetShellWindow();
    DWORD process_id = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &process_id) || !process_id)
        return {};
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    HANDLE token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_DUPLICATE, &token))
        return {};
    const UniqueHandle shell_token(token);
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(shell_token.get(),
            TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
            nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return {};
    return UniqueHandle(primary);
}

} // namespace

bool start_as_desktop_user(const std::string& program, const std::vector<std::string>& arguments)
{
    const UniqueHandle token = desktop_user_token();
    if (!token)
        return false;
    const std::wstring application = to_wide(program);
    std::wstring command_line = to_wide(join_command_line(program, arguments));
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    PROCESS_INFORMATION started {};
    if (!CreateProcessWithTokenW(
            token.get(), 0, application.c_str(), command_line.data(), 0, nullptr, nullptr, &startup, &started))
        return false;
    // Started and not waited for: both handles go at once.
    const UniqueHandle thread(started.hThread);
    const UniqueHandle process(started.hProcess);
    return true;
}

} // namespace frameloft
