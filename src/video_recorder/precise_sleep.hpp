#pragma once

#include <chrono>

namespace frameloft {

// Sleeps for a duration on a high-resolution waitable timer where the system
// offers one, else with Sleep (whole milliseconds, rounded up, repeated until
// the time has passed).
void precise_sleep(std::chrono::nanoseconds duration);

} // namespace frameloft
