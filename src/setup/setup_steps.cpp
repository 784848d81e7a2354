#include "setup/setup_steps.hpp"

#include "common/files.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <windows.h>

namespace frameloft {

bool is_elevated()
{
    return run_tool_hidden("net.exe", { "session" }) == 0u;
}

void stop_running_programs()
{
    for (const std::string_view program : RUNNING_PROGRAMS)
        (void)run_tool_hidden("taskkill.exe", { "/F", "/IM", std::string(program) });
}

int show_message_box(std::string_view caption, std::string_view text, unsigned style)
{
    return MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(), style);
}

std::optional<std::string> start_menu_dir()
{
    const auto program_data = environment_variable(L"ProgramData");
    if (!program_data || !is_valid_utf16(*program_data))
        return std::nullopt;
    return join_path(to_utf8(*program_data), "Microsoft\\Windows\\Start Menu\\Programs\\Frameloft");
}

} // namespace frameloft
