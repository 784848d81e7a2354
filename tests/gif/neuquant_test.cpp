#include "gif/neuquant.hpp"
#include "gif/neuquant_network.hpp"
#include "gif_test_frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace frameloft::testing {
namespace {

// The learning is compiled once per instruction set; whichever the processor
// runs, the palette, and so the file, must be the same.
TEST(NeuQuant, EveryInstructionSetLearnsTheSameNetwork)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "this processor has no AVX2";
    using namespace neuquant_learning;
    const RgbaImage frames[]
        = { photo_frame(200, 150, 1), screen_frame(300, 200, 17), scattered_frame(64, 64, 4000, 2) };
    for (const RgbaImage& frame : frames) {
        auto sse2 = std::make_unique<Network>();
        auto avx2 = std::make_unique<Network>();
        learn_sse2(*sse2, frame.pixels);
        learn_avx2(*avx2, frame.pixels);
        EXPECT_EQ(std::memcmp(sse2.get(), avx2.get(), sizeof(Network)), 0);
    }
}

// The distance the palette's nearest entry may lie from a colour of the image.
int distance(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Images smaller than the stride through them, and pixel counts that the
// first strides divide, still learn their colours: a picture of a few known
// colours, none of them on the grey line the network starts from, comes back
// with them.
TEST(NeuQuant, LearnsTheColoursOfImagesOfAnySize)
{
    const Rgb known[] = { { 200, 30, 40 }, { 20, 180, 60 }, { 40, 50, 220 }, { 230, 210, 20 } };
    const struct {
        uint32_t width, height;
    } sizes[] = { { 1, 1 }, { 257, 1 }, { 499, 2 }, { 499 * 491, 1 }, { 40, 30 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        RgbaImage frame = solid_frame(size.width, size.height, 0);
        const std::size_t pixels = frame.pixels.size() / 4;
        const std::size_t used = std::min<std::size_t>(pixels, std::size(known));
        for (std::size_t i = 0; i < pixels; ++i) {
            const Rgb& colour = known[i % used];
            frame.pixels[4 * i] = colour.r;
            frame.pixels[4 * i + 1] = colour.g;
            frame.pixels[4 * i + 2] = colour.b;
        }
        const NeuQuant quant(frame.pixels);
        for (std::size_t i = 0; i < used; ++i) {
            const Rgb found = quant.palette()[quant.index_of(known[i])];
            EXPECT_LE(distance(found, known[i]), 6) << "colour " << i;
        }
        // Every palette colour maps to an entry of exactly that colour.
        for (const Rgb& colour : quant.palette())
            EXPECT_EQ(quant.palette()[quant.index_of(colour)], colour);
    }
}

TEST(NeuQuant, FindsTheColoursOfAFewColourImage)
{
    // Three colours far apart: each must come out nearly exact.
    RgbaImage frame = scattered_frame(300, 300, 3, 4);
    const NeuQuant quant(frame.pixels);
    for (uint32_t rgb : colours_of(frame)) {
        const Rgb colour { uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb) };
        EXPECT_LE(distance(quant.palette()[quant.index_of(colour)], colour), 6) << std::hex << rgb;
    }
}

} // namespace
} // namespace frameloft::testing
