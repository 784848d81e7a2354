/*
 * Starts child processes by full path through one CreateProcessW wrapper that retries. start makes
 * the wide strings and hands them to a MakeProcess. The waited, detached and held starts differ in
 * handle inheritance, start-up information and what happens after the start. Started owns both
 * returned handles, so a detached start closes them on return; HeldProcess keeps only the thread,
 * to resume it later.
 */
#include "common/child_process.hpp"

#include "common/command_line.hpp"
#include "common/utf.hpp"

namespace frameloft {

namespace {

// The NUL device, inheritable, for a child's standard streams.
UniqueFile open_null_device(DWORD access)
{
    // The handle must be inheritable, because run_hidden_and_wait passes it as a standard stream
    // with inheritance on.
    SECURITY_ATTRIBUTES inherit { .nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE };
    return UniqueFile(
        CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

struct Started {
    UniqueHandle process;
    UniqueHandle thread;
};

// With three attempts, a start that fails with ERROR_INTERNAL_ERROR is made at most twice more.
constexpr int START_ATTEMPTS = 3;

// create_process, handing the child this process's inheritable handles or none.
MakeProcess process_maker(BOOL inherit_handles)
{
    return [inherit_handles](const wchar_t* application, wchar_t* command_line, DWORD creation_flags,
               const wchar_t* current_folder, STARTUPINFOW& startup, PROCESS_INFORMATION& started) {
        return create_process(
            application, command_line, inherit_handles, creation_flags, current_folder, startup, started);
    };
}

std::optional<Started> start(const MakeProcess& make, const std::string& program, const std::string& command_line_text,
    DWORD creation_flags, STARTUPINFOW& startup, const std::string& working_folder)
{
    const std::wstring application = to_wide(program);
    // CreateProcessW may write into its command line, so it gets a mutable copy.
    std::wstring command_line = to_wide(command_line_text);
    const std::wstring folder = to_wide(working_folder);
    PROCESS_INFORMATION started {};
    // The application name is the program's full path: no search, so no file of
    // the same name beside this program or in the current folder is run instead.
    if (!make(application.c_str(), command_line.data(), creation_flags, folder.empty() ? nullptr : folder.c_str(),
            startup, started))
        return std::nullopt;
    // The handles go into owners at once, so a caller that drops Started closes them.
    return Started { UniqueHandle(started.hProcess), UniqueHandle(started.hThread) };
}

// A start with no start-up information: made by the call given, or by
// CreateProcessW handing the child no handle.
std::optional<Started> start_plain(const MakeProcess& make, const std::string& program, const std::string& command_line,
    DWORD creation_flags, const std::string& folder)
{
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    return start(make ? make : process_maker(FALSE), program, command_line, creation_flags, startup, folder);
}

} // namespace

BOOL create_process(const wchar_t* application, wchar_t* command_line, BOOL inherit_handles, DWORD creation_flags,
    const wchar_t* current_folder, STARTUPINFOW& startup, PROCESS_INFORMATION& started, void* environment)
{
    // Any other error, or a third failure, returns FALSE with GetLastError still set by that call.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(application, command_line, nullptr, nullptr, inherit_handles, creation_flags, environment,
                current_folder, &startup, &started))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == START_ATTEMPTS)
            return FALSE;
    }
}

std::optional<uint32_t> run_hidden_and_wait(
    const std::string& program, const std::string& command_line, const std::string& working_folder)
{
    // Both NUL handles stay open until the child has ended, since they close only when this
    // function returns.
    const UniqueFile input = open_null_device(GENERIC_READ);
    const UniqueFile output = open_null_device(GENERIC_WRITE);
    if (!input || !output)
        return std::nullopt;
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW), .dwFlags = STARTF_USESTDHANDLES };
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    // Inheritance is on so that the child gets the NUL handles; it also gets every other
    // inheritable handle of this process.
    const auto child = start(process_maker(TRUE), program, command_line, CREATE_NO_WINDOW, startup, working_folder);
    if (!child)
        return std::nullopt;
    WaitForSingleObject(child->process.get(), INFINITE);
    DWORD code = 0;
    // An exit code that cannot be read is reported as nullopt, the same as a failed start.
    if (!GetExitCodeProcess(child->process.get(), &code))
        return std::nullopt;
    return code;
}

bool start_detached(const std::string& program, const std::vector<std::string>& arguments, uint32_t creation_flags,
    const std::string& working_folder, const MakeProcess& make)
{
    return start_plain(make, program, join_command_line(program, arguments), creation_flags, working_folder)
        .has_value();
}

bool start_command_line_detached(const std::string& program, const std::string& command_line, uint32_t creation_flags,
    const std::string& working_folder)
{
    return start_plain({}, program, command_line, creation_flags, working_folder).has_value();
}

HeldProcess::HeldProcess(UniqueHandle thread)
    : thread_(std::move(thread))
{
}

HeldProcess::~HeldProcess()
{
    // Only a held thread handle is resumed; the handle then closes, and the process runs on
    // unwatched.
    if (thread_)
        ResumeThread(thread_.get());
}

std::optional<HeldProcess> start_command_line_held(const std::string& program, const std::string& command_line,
    uint32_t creation_flags, const std::string& working_folder)
{
    // CREATE_SUSPENDED is added to the caller's flags, so the first thread waits for HeldProcess's
    // destructor; the process handle closes on return.
    auto started = start_plain({}, program, command_line, creation_flags | CREATE_SUSPENDED, working_folder);
    if (!started)
        return std::nullopt;
    return HeldProcess(std::move(started->thread));
}

} // namespace frameloft
