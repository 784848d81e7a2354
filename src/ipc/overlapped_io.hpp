#pragma once

#include <windows.h>

namespace frameloft {

// Whether a transfer reads into or writes from its buffer.
enum class Transfer { read, write };

// One read or write on a pipe handle opened for overlapped use, given up after
// timeout_ms (INFINITE waits for it). True when it completed; `done` is the
// number of bytes moved. The buffer stays in use until a cancelled call has
// finished, so it is free again when this returns.
bool transfer_within(HANDLE pipe, Transfer direction, void* buffer, DWORD size, DWORD& done, DWORD timeout_ms);

// ConnectNamedPipe on a server end opened for overlapped use, waited for
// without a time-out: ERROR_SUCCESS once a client has opened the pipe, else
// the call's code (ERROR_PIPE_CONNECTED when a client came before the wait).
DWORD wait_for_client(HANDLE pipe);

} // namespace frameloft
