#include "support/running_processes.hpp"

#include "common/handle.hpp"
#include "common/win_error.hpp"
#include "support/wait_until.hpp"

#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace frameloft::testing {
namespace {

// CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE, not null.
UniqueFile snapshot(DWORD what)
{
    UniqueFile taken(CreateToolhelp32Snapshot(what, 0));
    if (!taken)
        ADD_FAILURE() << "the system's list of processes could not be read: " << last_error().text();
    return taken;
}

bool same_image(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

} // namespace

std::vector<RunningProcess> running_processes()
{
    std::vector<RunningProcess> found;
    const UniqueFile list = snapshot(TH32CS_SNAPPROCESS);
    if (!list)
        return found;
    PROCESSENTRY32W entry { .dwSize = sizeof(PROCESSENTRY32W) };
    for (BOOL more = Process32FirstW(list.get(), &entry); more; more = Process32NextW(list.get(), &entry))
        found.push_back({ entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile });
    return found;
}

std::vector<DWORD> started_processes(DWORD parent, std::wstring_view image)
{
    std::vector<DWORD> found;
    for (const RunningProcess& process : running_processes())
        if (process.parent == parent && process.id != parent && (image.empty() || same_image(process.image, image)))
            found.push_back(process.id);
    return found;
}

bool started_processes_ended(DWORD parent, std::wstring_view image, std::chrono::milliseconds bound)
{
    return wait_until([&] { return started_processes(parent, image).empty(); }, bound);
}

std::vector<DWORD> processes_named(std::wstring_view image)
{
    std::vector<DWORD> found;
    for (const RunningProcess& process : running_processes())
        if (same_image(process.image, image))
            found.push_back(process.id);
    return found;
}

std::vector<DWORD> process_threads(DWORD process)
{
    std::vector<DWORD> found;
    const UniqueFile list = snapshot(TH32CS_SNAPTHREAD);
    if (!list)
        return found;
    THREADENTRY32 entry { .dwSize = sizeof(THREADENTRY32) };
    for (BOOL more = Thread32First(list.get(), &entry); more; more = Thread32Next(list.get(), &entry))
        if (entry.th32OwnerProcessID == process)
            found.push_back(entry.th32ThreadID);
    return found;
}

} // namespace frameloft::testing
