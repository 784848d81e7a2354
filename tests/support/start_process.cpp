#include "support/start_process.hpp"

#include "common/child_process.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"

namespace frameloft::testing {

Result<StartedProcess> start_process(
    const std::string& program, const std::string& command_line, const StartOptions& options)
{
    const std::wstring application = to_wide(program);
    std::wstring line = to_wide(command_line);
    const std::wstring folder = to_wide(options.working_folder);
    std::vector<wchar_t> environment = options.environment;
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    if (options.input || options.output || options.error) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = options.input;
        startup.hStdOutput = options.output;
        startup.hStdError = options.error;
    }
    const DWORD flags = options.creation_flags | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    PROCESS_INFORMATION started {};
    if (!create_process(application.empty() ? nullptr : application.c_str(), line.data(), options.inherit_handles,
            flags, folder.empty() ? nullptr : folder.c_str(), startup, started,
            environment.empty() ? nullptr : environment.data()))
        return last_error().context("cannot start " + (program.empty() ? command_line : program));
    return StartedProcess { UniqueHandle(started.hProcess), UniqueHandle(started.hThread), started.dwProcessId };
}

} // namespace frameloft::testing
