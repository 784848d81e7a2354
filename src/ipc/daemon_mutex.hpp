#pragma once

#include "common/error.hpp"
#include "common/handle.hpp"

namespace frameloft {

enum class MutexState { Created, AlreadyExists };

struct MutexOutcome {
    MutexState state;
    // Created: the daemon holds this handle until it ends, since the mutex
    // lives only as long as some handle to it. AlreadyExists: empty.
    UniqueHandle mutex;
};

// Creates the daemon mutex, which marks this process as the log-on's daemon.
[[nodiscard]] Result<MutexOutcome> acquire_daemon_mutex();

// True when some process holds the daemon mutex.
bool daemon_mutex_exists();

} // namespace frameloft
