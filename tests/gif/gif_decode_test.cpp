// The encoder's files read back by an independent decoder, the real ffmpeg.exe.
#include "common/files.hpp"
#include "ffmpeg_decoder.hpp"
#include "gif/gif_encoder.hpp"
#include "gif_test_frames.hpp"
#include "support/real_ffmpeg.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace frameloft::testing {
namespace {

// Encodes every frame with the same delay using default options. A refused frame or a failed
// finish shows up as a test failure, but the bytes that exist, or none, are still returned so the
// test can go on.
std::vector<uint8_t> encode(const std::vector<RgbaImage>& frames, uint32_t delay_ms)
{
    GifEncoder encoder;
    for (const RgbaImage& frame : frames)
        EXPECT_TRUE(encoder.add_frame(frame, delay_ms));
    auto bytes = encoder.finish();
    EXPECT_TRUE(bytes);
    return bytes ? std::move(*bytes) : std::vector<uint8_t> {};
}

// If ffmpeg fails, the reason is printed with the failed expectation and an empty DecodedGif comes
// back, so the size assertions that follow stop the test.
DecodedGif decode(const std::vector<uint8_t>& gif, uint32_t width, uint32_t height)
{
    std::string problem;
    auto decoded = decode_with_ffmpeg(gif, width, height, problem);
    EXPECT_TRUE(decoded) << problem;
    return decoded ? std::move(*decoded) : DecodedGif {};
}

// Mean absolute difference per channel.
double mean_error(const RgbaImage& a, const RgbaImage& b)
{
    // Only R, G and B are summed: the outer step of 4 skips alpha. Both images must have the same
    // pixel count. For example, (10,20,30) against (12,20,27) adds 2+0+3 to total and 3 to count.
    uint64_t total = 0, count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c, ++count)
            total += uint64_t(std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
    // An image with no pixels gives 0 instead of dividing by zero.
    return count ? double(total) / double(count) : 0;
}

// Every test in this fixture needs the real decoder, so each one first checks that ffmpeg.exe is
// present.
class GifDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The decoder is part of the machine's setup, not optional hardware.
        ASSERT_TRUE(path_exists(real_ffmpeg()))
            << "no ffmpeg.exe at " << real_ffmpeg() << " to decode with (scripts/setup.sh fetches it)";
    }
};

TEST_F(GifDecode, FourFramesWithTheirDelays)
{
    const struct {
        uint32_t delay_ms;
        int64_t hundredths;
    } cases[] = { { 16, 1 }, { 33, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay_ms) + " ms");
        // The middle two repeat, as on a still screen.
        std::vector<RgbaImage> frames;
        for (uint32_t scroll : { 0, 13, 13, 26 })
            frames.push_back(screen_frame(96, 64, scroll));
        const DecodedGif decoded = decode(encode(frames, c.delay_ms), 96, 64);
        // Four frames must come back, so the repeated middle frame is neither dropped nor merged
        // into its neighbour.
        ASSERT_EQ(decoded.frames.size(), 4u);
        ASSERT_EQ(decoded.pts.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            // With equal delays, frame i starts at i delays. At 33 ms, frame 2 is at 2 × 3 = 6
            // hundredths.
            EXPECT_EQ(decoded.pts[i], int64_t(i) * c.hundredths) << "frame " << i;
            EXPECT_TRUE(decoded.frames[i].pixels == frames[i].pixels) << "frame " << i << " has its exact colours";
        }
    }
}

// Frames of up to 256 colours come back pixel for pixel; the LZW code widths
// and table resets are exercised by the sizes and colour counts.
TEST_F(GifDecode, FramesOfAtMost256ColoursKeepTheirExactColours)
{
    const struct {
        const char* name;
        RgbaImage frame;
    } cases[] = {
        { "two colours", two_colour_frame(100, 70, 0x102030, 0xF0E0D0) },
        { "one colour", solid_frame(33, 17, 0x00FF00) },
        { "one pixel", solid_frame(1, 1, 0x808080) },
        { "three colours", scattered_frame(7, 5, 3, 3) },
        { "three colours, many table resets", scattered_frame(600, 400, 3, 8) },
        { "one colour, long codes", solid_frame(800, 800, 0x445566) },
        { "five colours", scattered_frame(64, 64, 5, 4) },
        { "129 colours", scattered_frame(200, 150, 129, 5) },
        { "256 colours", scattered_frame(321, 203, 256, 6) },
        { "256 colours, long runs", scattered_frame(800, 600, 256, 7) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each frame is encoded alone, and ffmpeg is asked for it at its own size.
        const DecodedGif decoded = decode(encode({ c.frame }, 33), c.frame.width, c.frame.height);
        ASSERT_EQ(decoded.frames.size(), 1u);
        EXPECT_TRUE(decoded.frames[0].pixels == c.frame.pixels);
    }
}

TEST_F(GifDecode, PhotoLikeFramesUseAtMost256CloseColours)
{
    // Each frame has more than 256 colours, so the encoder must reduce them. The 5000-colour
    // scattered frame has no smooth gradients and gets the looser bound of 40.
    const RgbaImage frames[] = { photo_frame(160, 120, 1), photo_frame(300, 2, 2), scattered_frame(120, 80, 5000, 3) };
    const double max_errors[] = { 10, 10, 40 };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // This checks the premise first: a frame that already fits in 256 colours would not test
        // reduction.
        ASSERT_GT(colours_of(frames[i]).size(), 256u);
        const DecodedGif decoded = decode(encode({ frames[i] }, 33), frames[i].width, frames[i].height);
        ASSERT_EQ(decoded.frames.size(), 1u);
        // The decoded frame may use fewer colours than the 256 allowed, but never more.
        EXPECT_LE(colours_of(decoded.frames[0]).size(), 256u);
        EXPECT_LT(mean_error(decoded.frames[0], frames[i]), max_errors[i]);
    }
}

} // namespace
} // namespace frameloft::testing
