#include "ipc/daemon_mutex.hpp"

#include "common/win_error.hpp"
#include "ipc/protocol.hpp"

namespace frameloft {

Result<MutexOutcome> acquire_daemon_mutex()
{
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, DAEMON_MUTEX_NAME));
    const DWORD error = GetLastError();
    if (!mutex)
        return system_error(error);
    if (error == ERROR_ALREADY_EXISTS)
        return MutexOutcome { MutexState::AlreadyExists, {} };
    return MutexOutcome { MutexState::Created, std::move(mutex) };
}

bool daemon_mutex_exists()
{
    return static_cast<bool>(UniqueHandle(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, DAEMON_MUTEX_NAME)));
}

} // namespace frameloft
