#include "gif/neuquant.hpp"
#include "gif/neuquant_network.hpp"
#include "gif_test_frames.hpp"

#include <gtest/gtest.h>

#include <cstring>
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

// Images smaller than the stride through them, and pixel counts that the
// first strides divide, still learn from every pixel.
TEST(NeuQuant, LearnsFromImagesOfAnySize)
{
    const struct {
        uint32_t width, height;
    } sizes[] = { { 1, 1 }, { 257, 1 }, { 499, 2 }, { 499 * 491, 1 }, { 40, 30 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const RgbaImage frame = photo_frame(size.width, size.height, 5);
        const NeuQuant quant(frame.pixels);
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
        const Rgb found = quant.palette()[quant.index_of(colour)];
        EXPECT_LE(std::abs(found.r - colour.r) + std::abs(found.g - colour.g) + std::abs(found.b - colour.b), 6)
            << std::hex << rgb;
    }
}

} // namespace
} // namespace frameloft::testing
