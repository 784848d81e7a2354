#include "audio/silence_fill.hpp"

namespace frameloft {

SilenceFill::SilenceFill(std::uint32_t frames_per_second, std::uint64_t tolerance_frames)
    : frames_per_second_(frames_per_second)
    , tolerance_frames_(tolerance_frames)
{
}

std::uint64_t SilenceFill::frames_at(std::uint64_t unpaused_ns) const
{
    // Split to stay within 64 bits for any realistic time.
    const std::uint64_t seconds = unpaused_ns / 1'000'000'000;
    const std::uint64_t rest = unpaused_ns % 1'000'000'000;
    return seconds * frames_per_second_ + rest * frames_per_second_ / 1'000'000'000;
}

std::uint64_t SilenceFill::silence_before(std::uint64_t unpaused_ns, std::uint64_t arriving)
{
    if (arriving == 0)
        return 0;
    const std::uint64_t due = frames_at(unpaused_ns);
    const std::uint64_t have = frames_ + arriving;
    std::uint64_t silence = 0;
    if (due > have && (!started_ || due - have > tolerance_frames_))
        silence = due - have;
    started_ = true;
    frames_ += silence + arriving;
    return silence;
}

std::uint64_t SilenceFill::silence_at_stop(std::uint64_t unpaused_ns)
{
    if (!started_)
        return 0;
    const std::uint64_t due = frames_at(unpaused_ns);
    const std::uint64_t silence = due > frames_ ? due - frames_ : 0;
    frames_ += silence;
    return silence;
}

} // namespace frameloft
