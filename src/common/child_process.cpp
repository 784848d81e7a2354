#include "common/child_process.hpp"

#include "common/command_line.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"

#include <windows.h>

namespace frameloft {

namespace {

// The NUL device, inheritable, for a child's standard streams.
UniqueFile open_null_device(DWORD access)
{
    SECURITY_ATTRIBUTES inherit { .nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE };
    return UniqueFile(
        CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

struct Started {
    UniqueHandle process;
    UniqueHandle thread;
};

std::optional<Started> start(const std::string& program, const std::string& command_line_text, DWORD creation_flags,
    STARTUPINFOW& startup, bool inherit_handles, const std::string& working_folder = {})
{
    const std::wstring application = to_wide(program);
    std::wstring command_line = to_wide(command_line_text);
    const std::wstring folder = to_wide(working_folder);
    PROCESS_INFORMATION started {};
    // The application name is the program's full path: no search, so no file of
    // the same name beside this program or in the current folder is run instead.
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, inherit_handles, creation_flags,
            nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return std::nullopt;
    return Started { UniqueHandle(started.hProcess), UniqueHandle(started.hThread) };
}

} // namespace

std::optional<uint32_t> run_hidden_and_wait(const std::string& program, const std::string& command_line)
{
    const UniqueFile input = open_null_device(GENERIC_READ);
    const UniqueFile output = open_null_device(GENERIC_WRITE);
    if (!input || !output)
        return std::nullopt;
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW), .dwFlags = STARTF_USESTDHANDLES };
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    const auto child = start(program, command_line, CREATE_NO_WINDOW, startup, true);
    if (!child)
        return std::nullopt;
    WaitForSingleObject(child->process.get(), INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(child->process.get(), &code))
        return std::nullopt;
    return code;
}

bool start_detached(const std::string& program, const std::vector<std::string>& arguments, uint32_t creation_flags,
    const std::string& working_folder)
{
    return start_command_line_detached(program, join_command_line(program, arguments), creation_flags, working_folder);
}

bool start_command_line_detached(const std::string& program, const std::string& command_line, uint32_t creation_flags,
    const std::string& working_folder)
{
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    return start(program, command_line, creation_flags, startup, false, working_folder).has_value();
}

} // namespace frameloft
