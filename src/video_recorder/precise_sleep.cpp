#include "video_recorder/precise_sleep.hpp"

#include "common/handle.hpp"

#include <windows.h>

namespace frameloft {
namespace {

// Missing from MinGW's headers.
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x2;

// One timer per thread: creating a timer for every frame would cost more than
// the precision it buys.
HANDLE thread_timer()
{
    thread_local UniqueHandle timer(
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS));
    return timer.get();
}

bool wait_on_timer(std::chrono::nanoseconds duration)
{
    HANDLE timer = thread_timer();
    if (!timer)
        return false;
    // A negative due time is relative, in 100-ns units.
    LARGE_INTEGER due { .QuadPart = -((duration.count() + 99) / 100) };
    if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
        return false;
    return WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
}

void sleep_in_milliseconds(std::chrono::nanoseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto left = duration; left.count() > 0; left = end - std::chrono::steady_clock::now())
        Sleep(static_cast<DWORD>((left.count() + 999'999) / 1'000'000));
}

} // namespace

void precise_sleep(std::chrono::nanoseconds duration)
{
    if (duration.count() <= 0)
        return;
    if (!wait_on_timer(duration))
        sleep_in_milliseconds(duration);
}

} // namespace frameloft
