#include "png/png_optimiser.hpp"

#include "png/png_writer.hpp"
#include "png/zlib_codec.hpp"
#include "png_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace frameloft {
namespace {

using test::image_of;
using Pixel = std::array<uint8_t, 4>;

struct OptimiserCase {
    const char* name;
    RgbaImage image;
    std::vector<int> colour_types; // any of these is a right choice
    int bit_depth;
};

uint8_t noise(uint32_t x, uint32_t y, uint32_t salt)
{
    uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (salt * 83492791u);
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return uint8_t(h);
}

// Pixel k of a few fixed colours, scattered so that compression cannot hide
// the layout's cost.
Pixel scattered(uint32_t x, uint32_t y, uint32_t colours, uint8_t alpha = 255)
{
    uint32_t k = noise(x, y, 5) % colours;
    return Pixel { uint8_t(k * 37), uint8_t(255 - k * 11), uint8_t(k * 101), alpha };
}

// colour_types empty and bit_depth 0: too small for any layout to pay off, so
// only the pixels are checked.
std::vector<OptimiserCase> optimiser_cases()
{
    return {
        { "1x1",
            image_of(1, 1,
                [](auto, auto) {
                    return Pixel { 10, 20, 30, 255 };
                }),
            {}, 0 },
        { "one colour",
            image_of(37, 11,
                [](auto, auto) {
                    return Pixel { 200, 100, 0, 255 };
                }),
            {}, 0 },
        { "two colours odd width", image_of(61, 37, [](uint32_t x, uint32_t y) { return scattered(x, y, 2); }), { 3 },
            1 },
        { "four colours", image_of(59, 40, [](uint32_t x, uint32_t y) { return scattered(x, y, 4); }), { 3 }, 2 },
        { "16 colours", image_of(63, 33, [](uint32_t x, uint32_t y) { return scattered(x, y, 16); }), { 3 }, 4 },
        { "17 colours", image_of(64, 40, [](uint32_t x, uint32_t y) { return scattered(x, y, 17); }), { 3 }, 8 },
        { "256 colours",
            image_of(64, 64,
                [](uint32_t x, uint32_t y) {
                    uint32_t i = (y * 64 + x) % 256;
                    return Pixel { uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), 255 };
                }),
            { 3 }, 8 },
        { "many colours",
            image_of(101, 67,
                [](uint32_t x, uint32_t y) {
                    return Pixel { uint8_t(x * 2), uint8_t(y * 3), noise(x, y, 1), 255 };
                }),
            { 2 }, 8 },
        { "grey levels",
            image_of(256, 30,
                [](uint32_t x, uint32_t y) {
                    uint8_t v = uint8_t(x + noise(x, y, 6) % 3);
                    return Pixel { v, v, v, 255 };
                }),
            { 0, 3 }, 8 },
        { "few greys odd width",
            image_of(71, 23,
                [](uint32_t x, uint32_t y) {
                    uint8_t v = noise(x, y, 7) % 3 * 100;
                    return Pixel { v, v, v, 255 };
                }),
            { 3 }, 2 },
        { "grey with alpha",
            image_of(61, 19,
                [](uint32_t x, uint32_t y) {
                    uint8_t v = noise(x, y, 2);
                    return Pixel { v, v, v, uint8_t(x * 4) };
                }),
            { 4 }, 8 },
        { "translucent palette",
            image_of(
                53, 29, [](uint32_t x, uint32_t y) { return scattered(x, y, 9, uint8_t(x % 3 == 0 ? 255 : 128)); }),
            { 3 }, 8 },
        { "many colours with alpha",
            image_of(45, 23,
                [](uint32_t x, uint32_t y) {
                    return Pixel { noise(x, y, 3), uint8_t(x), uint8_t(y), noise(x, y, 4) };
                }),
            { 6 }, 8 },
    };
}

TEST(OptimisePng, KeepsEveryPixelAndPicksTheSmallestLayout)
{
    for (const OptimiserCase& c : optimiser_cases()) {
        SCOPED_TRACE(c.name);
        Bytes input = test::rgba_png(c.image);
        ASSERT_FALSE(input.empty());
        Bytes output = optimise_png(input);
        auto decoded = testing::stb_decode(output);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.image.width);
        EXPECT_EQ(decoded->height, c.image.height);
        EXPECT_TRUE(decoded->pixels == c.image.pixels);
        EXPECT_LE(output.size(), input.size());
        if (c.colour_types.empty())
            continue;
        EXPECT_NE(
            std::find(c.colour_types.begin(), c.colour_types.end(), test::colour_type_of(output)), c.colour_types.end())
            << "colour type " << test::colour_type_of(output);
        EXPECT_EQ(test::bit_depth_of(output), c.bit_depth);
    }
}

// Large enough for the final compression to be cut into parts on threads.
TEST(OptimisePng, KeepsEveryPixelOfALargeImage)
{
    auto image = image_of(1200, 800, [](uint32_t x, uint32_t y) {
        if ((x / 40 + y / 30) % 3 == 0)
            return Pixel { uint8_t(x), uint8_t(y), noise(x, y, 8), 255 };
        return Pixel { uint8_t(x / 100 * 20), 240, uint8_t(y % 7 * 30), 255 };
    });
    Bytes input = test::rgba_png(image);
    Bytes output = optimise_png(input);
    EXPECT_LT(output.size(), input.size());
    auto decoded = testing::stb_decode(output);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->pixels == image.pixels);
}

TEST(OptimisePng, TransparencyListStopsAtTheLastTranslucentEntry)
{
    auto image = image_of(64, 32, [](uint32_t x, uint32_t y) {
        return x == 0 ? Pixel { 1, 2, 3, 0 } : scattered(x, y, 20);
    });
    Bytes output = optimise_png(test::rgba_png(image));
    auto chunks = test::list_chunks(output);
    const auto* trns = test::find_chunk(chunks, "tRNS");
    ASSERT_NE(trns, nullptr);
    EXPECT_EQ(trns->data, Bytes { 0 });
    EXPECT_TRUE(testing::stb_decode(output)->pixels == image.pixels);
}

TEST(OptimisePng, DropsUnusedPaletteEntries)
{
    // A 256-entry palette of which the pixels use two entries.
    PngImage layout { { 16, 4, 8, ColourType::indexed }, Bytes(768), {}, Bytes(64) };
    for (size_t i = 0; i < 768; ++i)
        layout.palette[i] = uint8_t(i / 3);
    for (size_t i = 0; i < 64; ++i)
        layout.rows[i] = i % 2 ? 200 : 17;
    auto input = write_png(layout, {});
    ASSERT_TRUE(input);
    Bytes output = optimise_png(*input);
    auto chunks = test::list_chunks(output);
    ASSERT_NE(test::find_chunk(chunks, "PLTE"), nullptr);
    EXPECT_EQ(test::find_chunk(chunks, "PLTE")->data.size(), 6u);
    EXPECT_EQ(test::bit_depth_of(output), 1);
    EXPECT_TRUE(testing::stb_decode(output)->pixels == testing::stb_decode(*input)->pixels);
}

// A quantiser's palette of 40 entries in its own order, of which the pixels
// use every other one, and one translucent entry.
PngImage dithered_layout()
{
    PngImage layout { { 33, 20, 8, ColourType::indexed }, {}, Bytes(40, 255), Bytes(33 * 20) };
    for (uint8_t i = 0; i < 40; ++i)
        layout.palette.insert(layout.palette.end(), { uint8_t(i * 6), uint8_t(250 - i * 5), uint8_t(i * i) });
    layout.transparency[6] = 100;
    for (size_t i = 0; i < layout.rows.size(); ++i)
        layout.rows[i] = uint8_t(noise(uint32_t(i), 1, 9) % 20 * 2);
    return layout;
}

TEST(DitheredPalettePng, KeepsThePixelsAndDropsUnusedEntries)
{
    PngImage layout = dithered_layout();
    auto expected = write_png(layout, {});
    ASSERT_TRUE(expected);
    auto png = dithered_palette_png(layout);
    ASSERT_TRUE(png) << png.error().text();
    auto chunks = test::list_chunks(*png);
    ASSERT_NE(test::find_chunk(chunks, "PLTE"), nullptr);
    EXPECT_EQ(test::find_chunk(chunks, "PLTE")->data.size(), 20u * 3);
    ASSERT_NE(test::find_chunk(chunks, "tRNS"), nullptr);
    EXPECT_EQ(test::find_chunk(chunks, "tRNS")->data, (Bytes { 255, 255, 255, 100 }));
    EXPECT_TRUE(testing::stb_decode(*png)->pixels == testing::stb_decode(*expected)->pixels);
}

TEST(DitheredPalettePng, RefusesIndicesOutsideThePalette)
{
    PngImage layout = dithered_layout();
    layout.rows[7] = 40;
    EXPECT_FALSE(dithered_palette_png(layout));
    layout.rows.pop_back();
    EXPECT_FALSE(dithered_palette_png(layout));
}

TEST(OptimisePng, KeepsColourChunksAndDropsOthers)
{
    auto image = image_of(20, 20, [](uint32_t x, uint32_t y) { return Pixel { uint8_t(x), uint8_t(y), 0, 255 }; });
    PngImage layout { { 20, 20, 8, ColourType::rgba }, {}, {}, image.pixels };
    const Bytes gamma { 0, 0, 0xB1, 0x8F };
    const Bytes text { 'a', 0, 'b' };
    auto input = write_png(layout, {}, std::vector<PngChunk> { { "gAMA", gamma }, { "tEXt", text } });
    ASSERT_TRUE(input);
    auto chunks = test::list_chunks(optimise_png(*input));
    ASSERT_NE(test::find_chunk(chunks, "gAMA"), nullptr);
    EXPECT_EQ(test::find_chunk(chunks, "gAMA")->data, gamma);
    EXPECT_EQ(test::find_chunk(chunks, "tEXt"), nullptr);
}

// Files the optimiser cannot or must not rewrite come back byte for byte.
TEST(OptimisePng, ReturnsTheInputWhenItCannotOptimise)
{
    auto image = image_of(30, 10, [](uint32_t x, uint32_t y) { return Pixel { uint8_t(x * 8), uint8_t(y), 3, 255 }; });
    Bytes valid = test::rgba_png(image);

    Bytes bad_crc = valid;
    bad_crc[40] ^= 0x55;
    Bytes truncated(valid.begin(), valid.end() - 20);

    PngHeader deep { 4, 4, 16, ColourType::rgb };
    auto deep_stream = ZlibCompressor(6).compress(Bytes(4 * 25, 1));
    ASSERT_TRUE(deep_stream);
    Bytes sixteen_bit = assemble_png(PngImage { deep, {}, {}, {} }, *deep_stream);
    ASSERT_TRUE(testing::stb_decode(sixteen_bit)); // a valid PNG, just not one this optimiser reads

    Bytes interlaced = valid;
    interlaced[28] = 1; // IHDR interlace byte; fix the CRC so only the method is unsupported
    uint32_t crc = crc32(0, std::span<const uint8_t>(interlaced).subspan(12, 17));
    for (int i = 0; i < 4; ++i)
        interlaced[29 + i] = uint8_t(crc >> (24 - 8 * i));

    struct Case {
        const char* name;
        Bytes input;
    };
    for (const Case& c : std::vector<Case> { { "empty", {} },
             { "not a PNG", Bytes { 'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0 } }, { "CRC mismatch", bad_crc },
             { "truncated", truncated }, { "16 bits a sample", sixteen_bit }, { "interlaced", interlaced } }) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(optimise_png(c.input) == c.input);
    }
}

} // namespace
} // namespace frameloft
