#include "ipc/spawn_daemon.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"

namespace frameloft {

void spawn_daemon(const std::string& program)
{
    if (!is_regular_file(program))
        return;
    const std::wstring path = to_wide(program);
    std::wstring command_line = L"\"" + path + L"\" --daemon";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started {};
    if (!create_process(path.c_str(), command_line.data(), FALSE, CREATE_NO_WINDOW, nullptr, startup, started))
        return;
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
}

} // namespace frameloft
