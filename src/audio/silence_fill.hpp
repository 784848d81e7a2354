#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace frameloft {

// Places a capture's packets on the recording's clock: the track's first
// frame stands for frame 0's instant, and each packet goes where the device
// says it captured it. Sound that the capture thread took late is therefore
// no gap, while a stretch in which the device captured nothing (a loopback
// endpoint while nothing plays, a suspended device) comes out as silence.
// Times are recording time: nanoseconds since frame 0's instant, paused time
// taken out. A capture that never received any sound stays empty.
class SilenceFill {
public:
    // A shortfall up to `tolerance_frames` is the device's normal jitter and
    // is left alone.
    SilenceFill(std::uint32_t frames_per_second, std::uint64_t tolerance_frames);

    // What to do with the track before adding a packet's frames.
    struct Placement {
        // Frames of the last fill to take back, starting at `retract_at`: a
        // packet stamped before the track's end showed that the fill was
        // partly the device's lateness. No more goes than the packet was early,
        // so that the fill stays before the sound that followed it.
        std::uint64_t retract = 0;
        std::uint64_t retract_at = 0;
        // Silent frames to add before the packet.
        std::uint64_t silence = 0;
        // Leading frames of the packet to drop: captured before frame 0.
        std::uint64_t skip = 0;
        bool operator==(const Placement&) const = default;
    };

    // A packet whose first frame the device captured at `at_ns`.
    Placement place(std::int64_t at_ns, std::uint64_t frames);

    // A packet that has no usable timestamp: it follows the one before, after
    // the `lost_frames` that the device's position says went missing.
    Placement follow(std::uint64_t lost_frames, std::uint64_t frames);

    // The track's length when the recording stopped at `stop_ns`: shorter
    // tracks are padded with silence to it, longer ones cut. None when
    // nothing ever arrived.
    std::uint64_t length_at_stop(std::int64_t stop_ns) const;

    // Frames of the track so far, silence included.
    std::uint64_t frames() const { return frames_; }

private:
    std::uint64_t frames_at(std::uint64_t ns) const;

    std::uint32_t frames_per_second_;
    std::uint64_t tolerance_frames_;
    std::uint64_t frames_ = 0;
    bool started_ = false;
    // The last fill that later packets may still take back.
    std::uint64_t fill_at_ = 0;
    std::uint64_t fill_left_ = 0;
};

// The pause changes of a recording, as instants on the recording's clock
// (nanoseconds), in the order they happened. Sound captured while paused is
// dropped, and the paused time before an instant is taken out of its place
// on the track, so that the track holds the unpaused time alone.
class PauseTimeline {
public:
    // The state from `at_ns` on; setting the state already in force changes nothing.
    void set(std::int64_t at_ns, bool paused);

    // The state in force now.
    bool paused() const { return !spans_.empty() && spans_.back().end_ns == OPEN; }
    // The state in force at the instant.
    bool paused_at(std::int64_t at_ns) const;
    // Paused time before the instant.
    std::int64_t paused_before(std::int64_t at_ns) const;

private:
    static constexpr std::int64_t OPEN = std::numeric_limits<std::int64_t>::max();
    struct Span {
        std::int64_t start_ns;
        std::int64_t end_ns;
    };
    std::vector<Span> spans_;
};

} // namespace frameloft
