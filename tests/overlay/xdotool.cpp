#include "overlay/xdotool.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "support/wait_until.hpp"

#include <windows.h>

#include <atomic>

namespace frameloft::testing {

std::string xdotool(const std::vector<std::string>& arguments)
{
    static std::atomic<int> counter { 0 };
    const std::string name = "frameloft-xdo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    const std::string unix_marker = "/tmp/" + name;
    const std::string marker = "Z:\\tmp\\" + name;

    std::string command = "Z:\\bin\\sh " XDO_SCRIPT " " + unix_marker;
    for (const std::string& argument : arguments)
        command += " " + argument;
    std::wstring wide = to_wide(command);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "cannot start " + command;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);

    if (!wait_until([&] { return path_exists(marker); }))
        return "no answer from " + command;
    auto code = read_file(marker);
    DeleteFileW(to_wide(marker).c_str());
    if (!code)
        return "unreadable exit code of " + command;
    const std::string& text = *code;
    if (text != "0\n")
        return command + " exited with " + text;
    return "";
}

} // namespace frameloft::testing
