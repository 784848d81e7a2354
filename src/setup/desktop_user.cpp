#include "setup/desktop_user.hpp"

#include "common/child_process.hpp"
#include "common/handle.hpp"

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

bool start_as_desktop_user(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder)
{
    const UniqueHandle token = desktop_user_token();
    if (!token)
        return false;
    return start_detached(program, arguments, 0, working_folder,
        [&](const wchar_t* application, wchar_t* command_line, DWORD creation_flags, const wchar_t* current_folder,
            STARTUPINFOW& startup, PROCESS_INFORMATION& started) {
            return CreateProcessWithTokenW(
                token.get(), 0, application, command_line, creation_flags, nullptr, current_folder, &startup, &started);
        });
}

} // namespace frameloft
