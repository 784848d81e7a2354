/*
 * Lists the processes of an image name whose parent is this process from a Toolhelp snapshot, and
 * polls that list until it is empty or the bound passes.
 */
#include "support/child_processes.hpp"

#include "common/handle.hpp"
#include "support/wait_until.hpp"

#include <tlhelp32.h>

namespace frameloft::testing {

std::vector<DWORD> own_child_processes(const std::wstring& image)
{
    std::vector<DWORD> found;
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return found;
    // Process32FirstW needs dwSize set before the first call.
    PROCESSENTRY32W entry { .dwSize = sizeof(PROCESSENTRY32W) };
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        // Image names compare without regard to case; only direct children match.
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, image.c_str()) == 0)
            found.push_back(entry.th32ProcessID);
    }
    return found;
}

bool own_child_processes_ended(const std::wstring& image, std::chrono::milliseconds bound)
{
    return wait_until([&] { return own_child_processes(image).empty(); }, bound);
}

} // namespace frameloft::testing
