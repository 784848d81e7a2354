#pragma once

#include <cstdint>

namespace frameloft {

// Keeps a capture's track as long as its unpaused time. A loopback endpoint
// delivers nothing while nothing plays, and a device's first sound arrives
// late; without filling, the track would come out shorter than the video
// beside it. The capture reports, at every wake, the unpaused time counted so
// far and the frames it keeps; the answer is how many silent frames go before
// them. Nothing is filled until the first frames arrive: a capture that never
// received any stays empty.
class SilenceFill {
public:
    // A shortfall up to `tolerance_frames` is the device's normal jitter and
    // stays unfilled until the end.
    SilenceFill(std::uint32_t frames_per_second, std::uint64_t tolerance_frames);

    // Silent frames to insert before `arriving` frames that are kept at
    // `unpaused_ns` of counted capture time. The first arrival is placed so
    // that it ends at that time, the gap back to the start being silence.
    std::uint64_t silence_before(std::uint64_t unpaused_ns, std::uint64_t arriving);

    // Silent frames that pad the track to `unpaused_ns` at the stop; none when
    // nothing ever arrived.
    std::uint64_t silence_at_stop(std::uint64_t unpaused_ns);

    // Frames of the track so far, silence included.
    std::uint64_t frames() const { return frames_; }

private:
    std::uint64_t frames_at(std::uint64_t unpaused_ns) const;

    std::uint32_t frames_per_second_;
    std::uint64_t tolerance_frames_;
    std::uint64_t frames_ = 0;
    bool started_ = false;
};

// Counts the unpaused time of a capture from the instants of its wakes. The
// pause state read at a wake covers the time since the previous wake, as it
// decides whether the sound of that wake is kept.
class UnpausedClock {
public:
    explicit UnpausedClock(std::uint64_t start_ns)
        : last_ns_(start_ns)
    {
    }

    // Returns the unpaused time counted up to now_ns.
    std::uint64_t tick(std::uint64_t now_ns, bool paused)
    {
        if (now_ns > last_ns_) {
            if (!paused)
                unpaused_ns_ += now_ns - last_ns_;
            last_ns_ = now_ns;
        }
        return unpaused_ns_;
    }

private:
    std::uint64_t last_ns_;
    std::uint64_t unpaused_ns_ = 0;
};

} // namespace frameloft
