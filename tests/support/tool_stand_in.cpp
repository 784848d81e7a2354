// Stands in for a Windows tool (powershell, net, taskkill, cmd) or a program
// that another one starts: copied into the tool folder that a test names
// (StandInTools) under the tool's name, or in the place of a program. It
// appends one JSON line per run to the file named by %FRAMELOFT_STAND_IN_LOG%:
//   {"tool": ..., "command_line": ..., "arguments": [...], "stdin": ...,
//    "current_folder": ..., "created": ..., "ran": ...}
// (the times when its process was made and when it began to run, as FILETIME
// counts)
// and exits with %FRAMELOFT_STAND_IN_EXIT_<TOOL>% (the name in capitals, "-"
// as "_"), else %FRAMELOFT_STAND_IN_EXIT%, else 0.
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "support/file_time.hpp"
#include "support/stand_in_append.hpp"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>

namespace frameloft {
namespace {

std::string read_standard_input()
{
    std::string bytes;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // A program started without standard handles reads a console, which would wait for keys.
    DWORD console_mode = 0;
    if (GetConsoleMode(input, &console_mode))
        return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (input && input != INVALID_HANDLE_VALUE && ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

nlohmann::json arguments()
{
    nlohmann::json list = nlohmann::json::array();
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i)
        list.push_back(to_utf8(argv[i]));
    LocalFree(argv);
    return list;
}

// "C:\x\frameloft-settings.exe" -> "frameloft-settings"
std::string tool_name()
{
    const std::wstring path = module_file_name().value_or(L"");
    const std::wstring file = path.substr(path.find_last_of(L"\\/") + 1);
    return to_utf8(file.substr(0, file.rfind(L'.')));
}

std::optional<std::wstring> exit_code_for(const std::string& tool)
{
    std::wstring name = L"FRAMELOFT_STAND_IN_EXIT_" + to_wide(tool);
    for (wchar_t& c : name)
        c = c == L'-' ? L'_' : static_cast<wchar_t>(std::towupper(c));
    if (auto code = environment_variable(name))
        return code;
    return environment_variable(L"FRAMELOFT_STAND_IN_EXIT");
}

uint64_t created()
{
    FILETIME creation {};
    FILETIME unused {};
    GetProcessTimes(GetCurrentProcess(), &creation, &unused, &unused, &unused);
    return testing::file_time_count(creation);
}

int run()
{
    const uint64_t ran = testing::system_time_now();
    const std::string tool = tool_name();
    const nlohmann::json record {
        { "tool", tool },
        { "command_line", to_utf8(GetCommandLineW()) },
        { "arguments", arguments() },
        { "stdin", read_standard_input() },
        { "current_folder", to_utf8(std::filesystem::current_path().wstring()) },
        { "created", created() },
        { "ran", ran },
    };
    if (const auto log = environment_variable(L"FRAMELOFT_STAND_IN_LOG"))
        testing::append_stand_in_record(
            *log, record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    const auto code = exit_code_for(tool);
    return code ? std::stoi(to_utf8(*code)) : 0;
}

} // namespace
} // namespace frameloft

int main()
{
    return frameloft::run();
}
