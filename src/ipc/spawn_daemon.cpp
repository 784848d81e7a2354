#include "ipc/spawn_daemon.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"

namespace frameloft {

namespace {

// Not a folder, and not a link (a name-surrogate reparse point) to something else.
bool is_regular_file(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    WIN32_FIND_DATAW entry {};
    const UniqueFind find(FindFirstFileW(path.c_str(), &entry));
    return find && !IsReparseTagNameSurrogate(entry.dwReserved0);
}

} // namespace

void spawn_daemon(const std::string& program)
{
    const std::wstring path = to_wide(program);
    if (!is_regular_file(path))
        return;
    std::wstring command_line = L"\"" + path + L"\" --daemon";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started {};
    if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
            &startup, &started))
        return;
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
}

} // namespace frameloft
