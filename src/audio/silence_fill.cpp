#include "audio/silence_fill.hpp"

#include <algorithm>

namespace frameloft {

SilenceFill::SilenceFill(std::uint32_t frames_per_second, std::uint64_t tolerance_frames)
    : frames_per_second_(frames_per_second)
    , tolerance_frames_(tolerance_frames)
{
}

std::uint64_t SilenceFill::frames_at(std::uint64_t ns) const
{
    // Split to stay within 64 bits for any realistic time.
    const std::uint64_t seconds = ns / 1'000'000'000;
    const std::uint64_t rest = ns % 1'000'000'000;
    return seconds * frames_per_second_ + rest * frames_per_second_ / 1'000'000'000;
}

SilenceFill::Placement SilenceFill::place(std::int64_t at_ns, std::uint64_t frames)
{
    Placement placement;
    if (frames == 0)
        return placement;
    if (at_ns < 0) {
        placement.skip = std::min(frames, frames_at(static_cast<std::uint64_t>(-at_ns)));
        if (placement.skip == frames)
            return placement;
    }
    const std::uint64_t due = at_ns < 0 ? 0 : frames_at(static_cast<std::uint64_t>(at_ns));
    // A packet stamped before the track's end after a fill: the device was
    // late in stamping (its thread starved), not silent, by as much as the
    // packet is early. The rest of the fill may be a real gap: taking it too
    // would make the next packet's shortfall a fill behind sound that was
    // continuous.
    if (due < frames_ && fill_left_ > 0) {
        placement.retract = std::min(fill_left_, frames_ - due);
        placement.retract_at = fill_at_;
        fill_left_ -= placement.retract;
        frames_ -= placement.retract;
    }
    if (due > frames_ && (!started_ || due - frames_ > tolerance_frames_)) {
        placement.silence = due - frames_;
        fill_at_ = frames_;
        fill_left_ = placement.silence;
    }
    started_ = true;
    frames_ += placement.silence + frames - placement.skip;
    return placement;
}

SilenceFill::Placement SilenceFill::follow(std::uint64_t lost_frames, std::uint64_t frames)
{
    if (frames == 0)
        return {};
    started_ = true;
    fill_left_ = 0;
    frames_ += lost_frames + frames;
    return { .silence = lost_frames };
}

std::uint64_t SilenceFill::length_at_stop(std::int64_t stop_ns) const
{
    if (!started_)
        return 0;
    return frames_at(static_cast<std::uint64_t>(std::max<std::int64_t>(stop_ns, 0)));
}

void PauseTimeline::set(std::int64_t at_ns, bool paused)
{
    if (paused == this->paused())
        return;
    if (paused)
        spans_.push_back({ at_ns, OPEN });
    else
        spans_.back().end_ns = std::max(at_ns, spans_.back().start_ns);
}

bool PauseTimeline::paused_at(std::int64_t at_ns) const
{
    return std::any_of(
        spans_.begin(), spans_.end(), [&](const Span& span) { return span.start_ns <= at_ns && at_ns < span.end_ns; });
}

std::int64_t PauseTimeline::paused_before(std::int64_t at_ns) const
{
    std::int64_t paused_ns = 0;
    for (const Span& span : spans_)
        if (span.start_ns < at_ns)
            paused_ns += std::min(span.end_ns, at_ns) - span.start_ns;
    return paused_ns;
}

} // namespace frameloft
