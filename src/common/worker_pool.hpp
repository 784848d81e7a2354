#pragma once

#include <cstddef>
#include <functional>

namespace frameloft {

// Runs job(0) to job(count - 1) in parallel on the process's worker threads
// and on the calling thread, and returns when all have finished. Workers are
// started on demand and stay while work keeps coming (under Wine every thread
// start costs milliseconds); one that has had nothing to do for a second ends,
// so that a resting process gives its memory back. Jobs may themselves call
// this. The first exception a job throws is thrown here once all have
// finished; when no worker can be started, the calling thread runs every job
// itself.
void run_on_workers(size_t count, const std::function<void(size_t)>& job);

} // namespace frameloft
