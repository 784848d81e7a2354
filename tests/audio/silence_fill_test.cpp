#include "audio/silence_fill.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace frameloft {
namespace {

constexpr std::uint64_t MS = 1'000'000;

// One wake of a capture: the unpaused time counted so far and the frames
// kept, with the silence expected before them.
struct Arrival {
    std::uint64_t unpaused_ms;
    std::uint64_t frames;
    std::uint64_t silence;
};

struct FillCase {
    const char* name;
    std::vector<Arrival> arrivals;
    std::uint64_t stop_ms;
    std::uint64_t stop_silence;
};

// 48 frames a millisecond; shortfalls up to 200 ms (9,600 frames) are jitter.
TEST(SilenceFill, KeepsTheTrackAsLongAsTheUnpausedTime)
{
    const FillCase cases[] = {
        { "nothing ever arrives: the track stays empty", {}, 5000, 0 },
        { "empty wakes do not start the track", { { 300, 0, 0 }, { 900, 0, 0 } }, 5000, 0 },
        { "a steady stream needs no silence", { { 10, 480, 0 }, { 20, 480, 0 }, { 30, 480, 0 } }, 30, 0 },
        { "the first packet is late: silence back to the start", { { 1000, 480, 47520 }, { 1010, 480, 0 } }, 1010, 0 },
        { "a first packet that ends early needs no silence", { { 5, 480, 0 } }, 10, 0 },
        { "a gap in the middle is filled", { { 10, 480, 0 }, { 2010, 480, 95520 }, { 2020, 480, 0 } }, 2020, 0 },
        { "jitter within the tolerance is left alone until the stop",
            { { 10, 480, 0 }, { 150, 480, 0 }, { 160, 480, 0 } }, 160, 6240 },
        { "a shortfall of exactly the tolerance is left alone", { { 10, 480, 0 }, { 220, 480, 0 } }, 220, 9600 },
        { "a shortfall just over the tolerance is filled", { { 10, 480, 0 }, { 221, 480, 9648 } }, 221, 0 },
        { "the track is padded to the stop", { { 10, 480, 0 } }, 3010, 144000 },
        { "a track ahead of the clock gets no silence", { { 10, 4800, 0 }, { 20, 480, 0 } }, 50, 0 },
        { "late first packet, gap and stop together", { { 700, 480, 33120 }, { 710, 480, 0 }, { 1710, 480, 47520 } },
            2000, 13920 },
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        SilenceFill fill(48000, 9600);
        std::uint64_t total = 0;
        for (const Arrival& arrival : c.arrivals) {
            EXPECT_EQ(fill.silence_before(arrival.unpaused_ms * MS, arrival.frames), arrival.silence)
                << "at " << arrival.unpaused_ms << " ms";
            total += arrival.silence + arrival.frames;
        }
        EXPECT_EQ(fill.silence_at_stop(c.stop_ms * MS), c.stop_silence);
        EXPECT_EQ(fill.frames(), total + c.stop_silence);
    }
}

TEST(SilenceFill, CountsWholeFramesOfLongCaptures)
{
    SilenceFill fill(48000, 0);
    // 60 s plus 0.5 ms: frames are counted without overflow or drift.
    EXPECT_EQ(fill.silence_before(60'000'500'000, 24), 60 * 48000);
    EXPECT_EQ(fill.silence_at_stop(60'000'500'000), 0u);
}

struct Tick {
    std::uint64_t now_ms;
    bool paused;
    std::uint64_t unpaused_ms;
};

TEST(UnpausedClock, CountsOnlyTheTimeOfUnpausedWakes)
{
    const std::vector<Tick> ticks = {
        { 1100, false, 100 }, // started at 1000
        { 1200, true, 100 }, // the stretch that ends in a paused wake is not counted
        { 1900, true, 100 },
        { 2000, false, 200 },
        { 2000, false, 200 }, // no time passed
        { 1990, false, 200 }, // a clock that steps back counts nothing
        { 2500, false, 700 },
    };
    UnpausedClock clock(1000 * MS);
    for (const Tick& tick : ticks)
        EXPECT_EQ(clock.tick(tick.now_ms * MS, tick.paused), tick.unpaused_ms * MS) << "at " << tick.now_ms;
}

} // namespace
} // namespace frameloft
