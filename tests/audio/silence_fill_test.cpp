#include "audio/silence_fill.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace frameloft {
namespace {

constexpr std::int64_t MS = 1'000'000;

using Placement = SilenceFill::Placement;

// One packet: the recording time at which the device captured its first
// frame (none: no usable timestamp, with the frames its position says were
// lost), its frames, and where it is expected to go.
struct Packet {
    std::optional<std::int64_t> at_ms;
    std::uint64_t frames;
    Placement placement;
    std::uint64_t lost = 0;
};

struct FillCase {
    const char* name;
    std::vector<Packet> packets;
    std::int64_t stop_ms;
    std::uint64_t length;
};

// 48 frames a millisecond; shortfalls up to 50 ms (2,400 frames) are jitter.
TEST(SilenceFill, PlacesEachPacketWhereTheDeviceCapturedIt)
{
    const FillCase cases[] = {
        { "nothing ever arrives: the track stays empty", {}, 5000, 0 },
        { "empty packets do not start the track", { { 300, 0, {} }, { 900, 0, {} } }, 5000, 0 },
        { "a steady stream needs no silence", { { 0, 480, {} }, { 10, 480, {} }, { 20, 480, {} } }, 30, 1440 },
        { "the track starts at frame 0, not at the first packet",
            { { 1000, 480, { .silence = 48000 } }, { 1010, 480, {} } }, 1020, 48960 },
        { "a first packet stamped within the jitter still starts at frame 0", { { 5, 480, { .silence = 240 } } }, 10,
            480 },
        { "a packet captured before frame 0 loses its early part", { { -4, 480, { .skip = 192 } }, { 6, 480, {} } }, 16,
            768 },
        { "a packet wholly before frame 0 is dropped", { { -20, 480, { .skip = 480 } }, { 0, 480, {} } }, 10, 480 },
        { "a gap in the middle is filled", { { 0, 480, {} }, { 2010, 480, { .silence = 96000 } }, { 2020, 480, {} } },
            2030, 97440 },
        { "a shortfall of exactly the tolerance is left alone", { { 0, 480, {} }, { 60, 480, {} } }, 70, 3360 },
        { "a shortfall just over the tolerance is filled", { { 0, 480, {} }, { 61, 480, { .silence = 2448 } } }, 71,
            3408 },
        // A device thread that was starved stamps the packets it then
        // catches up on all alike: the ones after the first show the fill
        // was the device's lateness, and take it back.
        { "a burst stamped late takes its fill back",
            { { 0, 480, {} }, { 310, 480, { .silence = 14400 } }, { 310, 480, { .retract = 480, .retract_at = 480 } },
                { 311, 480, { .retract = 432, .retract_at = 480 } } },
            320, 15360 },
        // A real gap, then a packet stamped within the jitter before its
        // time: the fill is shortened by that much and stays before the sound
        // that followed the gap, which runs on unbroken.
        { "a real gap keeps its fill when a packet after it is stamped early",
            { { 0, 480, {} }, { 10, 480, {} }, { 20, 480, {} }, { 90, 480, { .silence = 2880 } },
                { 90, 480, { .retract = 480, .retract_at = 1440 } }, { 110, 480, {} }, { 120, 480, {} } },
            130, 6240 },
        { "no more is taken back than was filled",
            { { 100, 480, { .silence = 4800 } }, { 90, 9600, { .retract = 960, .retract_at = 0 } },
                { 90, 480, { .retract = 3840, .retract_at = 0 } } },
            300, 14400 },
        { "the stop pads the track", { { 10, 480, { .silence = 480 } } }, 3010, 144480 },
        { "the stop cuts what the device captured after it", { { 0, 4800, {} } }, 50, 2400 },
        { "without timestamps packets follow one another", { { std::nullopt, 480, {} }, { std::nullopt, 480, {} } }, 20,
            960 },
        { "without timestamps the device position's lost frames are silence",
            { { std::nullopt, 480, {} }, { std::nullopt, 480, { .silence = 960 }, 960 } }, 40, 1920 },
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        SilenceFill fill(48000, 2400);
        for (const Packet& packet : c.packets) {
            const Placement placement = packet.at_ms ? fill.place(*packet.at_ms * MS, packet.frames)
                                                     : fill.follow(packet.lost, packet.frames);
            EXPECT_EQ(placement.retract, packet.placement.retract);
            EXPECT_EQ(placement.retract_at, packet.placement.retract_at);
            EXPECT_EQ(placement.silence, packet.placement.silence);
            EXPECT_EQ(placement.skip, packet.placement.skip);
        }
        EXPECT_EQ(fill.length_at_stop(c.stop_ms * MS), c.length);
    }
}

TEST(SilenceFill, CountsWholeFramesOfLongCaptures)
{
    SilenceFill fill(48000, 0);
    // 60 s plus 0.5 ms: frames are counted without overflow or drift.
    EXPECT_EQ(fill.place(60'000'500'000, 24).silence, 60u * 48000 + 24);
    EXPECT_EQ(fill.length_at_stop(60'001'000'000), 60u * 48000 + 48);
}

TEST(PauseTimeline, LeavesOutOnlyThePausedTimeBeforeAnInstant)
{
    PauseTimeline pauses;
    EXPECT_FALSE(pauses.paused());
    EXPECT_EQ(pauses.paused_before(5000 * MS), 0);
    pauses.set(1000 * MS, true);
    pauses.set(1200 * MS, false);
    pauses.set(1300 * MS, false); // no change: nothing to end
    pauses.set(1500 * MS, true);
    pauses.set(1600 * MS, true); // no change: the pause began at 1500
    EXPECT_TRUE(pauses.paused());
    const struct {
        std::int64_t at_ms;
        bool paused;
        std::int64_t paused_before_ms;
    } instants[] = {
        { 999, false, 0 },
        { 1000, true, 0 },
        { 1100, true, 100 },
        { 1199, true, 199 },
        { 1200, false, 200 },
        { 1499, false, 200 },
        { 1500, true, 200 },
        // A stop while paused: the pause counts up to the stop, not beyond.
        { 2000, true, 700 },
    };
    for (const auto& instant : instants) {
        SCOPED_TRACE(instant.at_ms);
        EXPECT_EQ(pauses.paused_at(instant.at_ms * MS), instant.paused);
        EXPECT_EQ(pauses.paused_before(instant.at_ms * MS), instant.paused_before_ms * MS);
    }
}

} // namespace
} // namespace frameloft
