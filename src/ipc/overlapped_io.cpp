#include "ipc/overlapped_io.hpp"

#include "common/handle.hpp"

namespace frameloft {
namespace {

// The outcome of an overlapped call that started with start_code (its last
// error, ERROR_SUCCESS when it returned TRUE): ERROR_SUCCESS or a failure code.
DWORD finish(HANDLE pipe, OVERLAPPED& overlapped, DWORD start_code, DWORD& done, DWORD timeout_ms)
{
    if (start_code != ERROR_SUCCESS && start_code != ERROR_IO_PENDING)
        return start_code;
    if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        // The call may have completed just before the cancel could take
        // effect: its bytes were moved then, and a command read must not be lost.
        return GetOverlappedResult(pipe, &overlapped, &done, TRUE) ? ERROR_SUCCESS : ERROR_TIMEOUT;
    }
    return GetOverlappedResult(pipe, &overlapped, &done, FALSE) ? ERROR_SUCCESS : GetLastError();
}

} // namespace

bool transfer_within(HANDLE pipe, Transfer direction, void* buffer, DWORD size, DWORD& done, DWORD timeout_ms)
{
    done = 0;
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    OVERLAPPED overlapped { .hEvent = event.get() };
    const BOOL started = direction == Transfer::write ? WriteFile(pipe, buffer, size, nullptr, &overlapped)
                                                      : ReadFile(pipe, buffer, size, nullptr, &overlapped);
    const DWORD start_code = started ? ERROR_SUCCESS : GetLastError();
    return finish(pipe, overlapped, start_code, done, timeout_ms) == ERROR_SUCCESS;
}

DWORD wait_for_client(HANDLE pipe)
{
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return GetLastError();
    OVERLAPPED overlapped { .hEvent = event.get() };
    const DWORD start_code = ConnectNamedPipe(pipe, &overlapped) ? ERROR_SUCCESS : GetLastError();
    DWORD unused = 0;
    return finish(pipe, overlapped, start_code, unused, INFINITE);
}

} // namespace frameloft
