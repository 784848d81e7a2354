/*
 * Checks GifEncoder's output by reading it back with read_gif_structure and decode_lzw_strictly,
 * with no outside decoder involved. The two helpers encode frames with one delay and chosen
 * options, then parse the bytes. Any refusal or parse problem becomes a test failure, and the
 * helpers carry on with empty results. The tests cover the header and per-frame layout, strict LZW
 * coding, delay rounding, refused input, use after finish, progress order, the encoding
 * percentage, and that every thread setting writes the same bytes as one thread.
 */
#include "gif/gif_encoder.hpp"
#include "gif_structure.hpp"
#include "gif_test_frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace frameloft::testing {
namespace {

std::vector<uint8_t> encode(const std::vector<RgbaImage>& frames, uint32_t delay_ms, GifEncoderOptions options = {})
{
    GifEncoder encoder(options);
    for (const RgbaImage& frame : frames) {
        auto added = encoder.add_frame(frame, delay_ms);
        // The streamed text is built only when the expectation fails, so error() is read only from
        // a refused result.
        EXPECT_TRUE(added) << added.error().text();
    }
    auto bytes = encoder.finish();
    EXPECT_TRUE(bytes) << bytes.error().text();
    return bytes ? std::move(*bytes) : std::vector<uint8_t> {};
}

GifStructure structure_of(const std::vector<uint8_t>& bytes)
{
    std::string problem;
    auto gif = read_gif_structure(bytes, problem);
    EXPECT_TRUE(gif) << problem;
    return gif ? std::move(*gif) : GifStructure {};
}

TEST(GifEncoder, WritesTheAnimationLayout)
{
    const std::vector<RgbaImage> frames { two_colour_frame(40, 30, 0x000000, 0xFFFFFF), solid_frame(40, 30, 0x123456),
        scattered_frame(40, 30, 200, 1), photo_frame(40, 30, 2) };
    const auto bytes = encode(frames, 33);
    const GifStructure gif = structure_of(bytes);

    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.width, 40);
    EXPECT_EQ(gif.height, 30);
    EXPECT_EQ(gif.global_table, std::vector<uint8_t>(6, 0)) << "two black entries";
    EXPECT_EQ(gif.background, 0);
    ASSERT_TRUE(gif.loop_count.has_value());
    EXPECT_EQ(*gif.loop_count, 0) << "loops forever";
    EXPECT_TRUE(gif.trailer);
    ASSERT_EQ(gif.frames.size(), 4u);
    // Exact tables are the smallest power of two that holds the colours.
    const size_t table_sizes[] = { 2, 2, 256, 256 };
    // The solid frame still gets a 2-entry table, the smallest the format has. The 200 colours
    // round up to 256, and the reduced photo frame also gets 256.
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto& frame = gif.frames[i];
        // Disposal 2, restore to background, is expected on every frame. The 33 ms delay must read
        // back as 3 hundredths.
        EXPECT_EQ(frame.disposal, 2);
        EXPECT_FALSE(frame.transparent);
        EXPECT_EQ(frame.delay, 3);
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.top, 0);
        EXPECT_EQ(frame.width, 40);
        EXPECT_EQ(frame.height, 30);
        EXPECT_FALSE(frame.interlaced);
        EXPECT_EQ(frame.local_table_size, table_sizes[i]);
    }
    // The solid frame's table must start with its one colour, in R, G, B byte order.
    EXPECT_EQ(std::vector<uint8_t>(gif.frames[1].local_table.begin(), gif.frames[1].local_table.begin() + 3),
        (std::vector<uint8_t> { 0x12, 0x34, 0x56 }));
}

// Read back by the format's rules alone: each code as wide as a decoder
// expects it, the end code right after the last pixel, the exact colours of
// frames that have at most 256.
TEST(GifEncoder, CodesEveryFrameAsTheFormatDecodesIt)
{
    const struct {
        const char* name;
        RgbaImage frame;
        // Only the frames marked exact are compared pixel by pixel. The screen and photo frames
        // get just the strict LZW check.
        bool exact;
    } cases[] = {
        { "one pixel", solid_frame(1, 1, 0x010203), true },
        { "two pixels", scattered_frame(2, 1, 2, 1), true },
        { "three pixels, three colours", scattered_frame(3, 1, 3, 2), true },
        { "two colours", two_colour_frame(90, 61, 0xFFFFFF, 0x000000), true },
        { "three colours, many table resets", scattered_frame(300, 200, 3, 3), true },
        { "one colour, long codes", solid_frame(640, 480, 0x445566), true },
        { "17 colours", scattered_frame(70, 33, 17, 4), true },
        { "256 colours", scattered_frame(257, 129, 256, 5), true },
        { "screen", screen_frame(200, 150, 11), false },
        { "photo", photo_frame(199, 101, 6), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GifStructure gif = structure_of(encode({ c.frame }, 33));
        ASSERT_EQ(gif.frames.size(), 1u);
        std::string problem;
        // The decoder must find exactly width × height indices before the end code.
        const auto indices = decode_lzw_strictly(gif.frames[0], size_t(c.frame.width) * c.frame.height, problem);
        ASSERT_TRUE(indices) << problem;
        if (!c.exact)
            continue;
        const auto& table = gif.frames[0].local_table;
        bool same = true;
        // Each index selects three bytes of the local table, which must equal the pixel's R, G and
        // B. Alpha, at offset 3, is not compared. The loop stops at the first mismatch.
        for (size_t i = 0; i < indices->size() && same; ++i)
            same = std::equal(table.begin() + (*indices)[i] * 3, table.begin() + (*indices)[i] * 3 + 3,
                c.frame.pixels.begin() + long(i) * 4);
        EXPECT_TRUE(same);
    }
}

TEST(GifEncoder, StoresDelaysInHundredthsRoundedDown)
{
    const struct {
        uint32_t ms;
        uint16_t hundredths;
    } cases[] = { { 16, 1 }, { 33, 3 }, { 0, 0 }, { 9, 0 }, { 10, 1 }, { 655359, 65535 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms");
        const GifStructure gif = structure_of(encode({ solid_frame(2, 2, 0xFF0000) }, c.ms));
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].delay, c.hundredths);
    }
}

TEST(GifEncoder, RefusesFramesItCannotStore)
{
    // One byte short of the 4 × 4 × 4 = 64 bytes a 4x4 frame needs.
    RgbaImage short_pixels = solid_frame(4, 4, 0);
    short_pixels.pixels.pop_back();
    const struct {
        const char* name;
        RgbaImage frame;
        uint32_t delay_ms;
    } cases[] = {
        { "empty", RgbaImage {}, 33 },
        { "no rows", RgbaImage { 5, 0, {} }, 33 },
        { "pixels short of the size", short_pixels, 33 },
        { "wider than 65535", RgbaImage { 65536, 1, std::vector<uint8_t>(65536 * 4, 255) }, 33 },
        { "other size than the first", solid_frame(4, 5, 0), 33 },
        { "delay beyond 65535 hundredths", solid_frame(4, 4, 0), 655360 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GifEncoder encoder({ .threads = 2 });
        // A good 4x4 frame comes first, so each bad one is offered to an encoder that already
        // holds a frame and has fixed its size at 4x4.
        ASSERT_TRUE(encoder.add_frame(solid_frame(4, 4, 0xABCDEF), 33));
        auto added = encoder.add_frame(c.frame, c.delay_ms);
        EXPECT_FALSE(added);
        // A refused frame leaves the frame count unchanged.
        EXPECT_EQ(encoder.frame_count(), 1u);
        // The frames taken before are still written.
        auto bytes = encoder.finish();
        ASSERT_TRUE(bytes);
        EXPECT_EQ(structure_of(*bytes).frames.size(), 1u);
    }
}

TEST(GifEncoder, TakesNoFrameAfterFinishing)
{
    GifEncoder encoder;
    ASSERT_TRUE(encoder.add_frame(solid_frame(3, 3, 0), 33));
    ASSERT_TRUE(encoder.finish());
    EXPECT_FALSE(encoder.add_frame(solid_frame(3, 3, 0), 33));
    // A second finish fails too, so the bytes are handed out only once.
    EXPECT_FALSE(encoder.finish());
}

TEST(GifEncoder, ReportsProgressBeforeEachFrameInOrder)
{
    GifEncoder encoder({ .threads = 2 });
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(encoder.add_frame(screen_frame(64, 48, i * 7), 33));
    std::vector<uint32_t> percents;
    // The callback runs before each frame. Its index must equal the number of calls so far, which
    // shows the calls come in frame order even with two threads set.
    auto bytes = encoder.finish([&](size_t index, size_t count) {
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(index, percents.size());
        percents.push_back(gif_encoding_percent(index, count));
    });
    ASSERT_TRUE(bytes);
    // The expected values fit 10 + 60 × index / count rounded down. For 4 frames: 10, 10 + 15, 10
    // + 30, 10 + 45.
    EXPECT_EQ(percents, (std::vector<uint32_t> { 10, 25, 40, 55 }));
}

TEST(GifEncoder, EncodingPercentRoundsDown)
{
    const struct {
        uint64_t index, count;
        uint32_t percent;
    } cases[] = { { 0, 1, 10 }, { 1, 3, 30 }, { 2, 3, 50 }, { 1799, 1800, 69 }, { 3599, 3600, 69 }, { 1, 7, 18 } };
    for (const auto& c : cases)
        EXPECT_EQ(gif_encoding_percent(c.index, c.count), c.percent) << c.index << " of " << c.count;
}

// Frames of every kind, with more frames than threads, repeated frames and a
// backlog of less than a frame, so that frames finish out of order and wait
// deflated.
TEST(GifEncoder, ParallelEncodingIsByteIdenticalToOneThread)
{
    std::vector<RgbaImage> frames;
    for (uint32_t i = 0; i < 14; ++i) {
        switch (i % 4) {
        case 0:
            frames.push_back(photo_frame(120, 90, i));
            break;
        case 1:
            frames.push_back(screen_frame(120, 90, i * 5));
            break;
        case 2:
            frames.push_back(scattered_frame(120, 90, 256, i));
            break;
        default:
            frames.push_back(two_colour_frame(120, 90, 0x0000FF, 0xFFFF00));
            break;
        }
        // Frames 0, 5 and 10 are pushed twice, giving 17 frames from 14 loop steps.
        if (i % 5 == 0)
            frames.push_back(frames.back());
    }
    const auto one_thread = encode(frames, 16, { .threads = 1 });
    // The cases are four threads, three threads with a 1-byte backlog, and the default options.
    const GifEncoderOptions parallel[] = { { .threads = 4 }, { .threads = 3, .raw_backlog_bytes = 1 }, {} };
    for (const auto& options : parallel) {
        SCOPED_TRACE(
            "threads " + std::to_string(options.threads) + ", backlog " + std::to_string(options.raw_backlog_bytes));
        // The whole files are compared byte for byte against the one-thread result.
        EXPECT_TRUE(encode(frames, 16, options) == one_thread);
    }
    // The reference file must also parse with all 17 frames, repeats included.
    EXPECT_EQ(structure_of(one_thread).frames.size(), frames.size());
}

} // namespace
} // namespace frameloft::testing
