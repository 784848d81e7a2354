#include "png/screenshot_png.hpp"

#include "png/quantiser.hpp"
#include "png_test_support.hpp"

#include <gtest/gtest.h>

#include <random>

namespace frameloft {
namespace {

using test::image_of;
using Pixel = std::array<uint8_t, 4>;

// Smooth colour ramps behind flat panels: far more than 256 colours, yet a
// palette with dithering reaches high quality on it.
RgbaImage gradient_screen()
{
    return image_of(240, 160, [](uint32_t x, uint32_t y) {
        if (x > 40 && x < 120 && y > 30 && y < 90)
            return Pixel { 240, 240, 240, 255 };
        return Pixel { uint8_t(x), uint8_t(y + 40), uint8_t((x + y) / 2), 255 };
    });
}

// Uniform random colours: no palette of 256 entries comes near quality 75.
RgbaImage noise_screen()
{
    std::mt19937 random(7);
    return image_of(128, 128, [&](uint32_t, uint32_t) {
        return Pixel { uint8_t(random()), uint8_t(random()), uint8_t(random()), 255 };
    });
}

void expect_exact(const Bytes& png, const RgbaImage& image)
{
    auto decoded = test::stb_decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, image.width);
    EXPECT_EQ(decoded->height, image.height);
    EXPECT_TRUE(decoded->pixels == image.pixels);
}

TEST(EncodeScreenshotPng, EveryValueButPaletteTakesTheLosslessWay)
{
    RgbaImage image = gradient_screen();
    for (const char* value : { "lossless", "", "Palette", "PALETTE", "palette ", "png" }) {
        SCOPED_TRACE(value);
        auto png = encode_screenshot_png(image, value);
        ASSERT_TRUE(png) << png.error().text();
        expect_exact(*png, image);
        EXPECT_EQ(test::colour_type_of(*png), 2);
    }
}

TEST(EncodeScreenshotPng, PaletteWayGivesAnOpaqueIndexedPng)
{
    RgbaImage image = gradient_screen();
    auto png = encode_screenshot_png(image, "palette");
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(test::colour_type_of(*png), 3);
    auto chunks = test::list_chunks(*png);
    const auto* palette = test::find_chunk(chunks, "PLTE");
    ASSERT_NE(palette, nullptr);
    EXPECT_LE(palette->data.size(), 768u);
    EXPECT_EQ(palette->data.size() % 3, 0u);
    EXPECT_EQ(test::find_chunk(chunks, "tRNS"), nullptr);

    auto decoded = test::stb_decode(*png);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->pixels.size(), image.pixels.size());
    double error = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        error += std::abs(decoded->pixels[i] - image.pixels[i]);
    EXPECT_LT(error / double(image.pixels.size()), 4.0); // dithered, yet close to the input
}

TEST(EncodeScreenshotPng, PaletteWayWritesAlphaOnlyForTranslucentEntries)
{
    auto image = image_of(40, 40, [](uint32_t x, uint32_t y) {
        return Pixel { uint8_t(x * 6), uint8_t(y * 6), 90, uint8_t(x < 20 ? 255 : 0) };
    });
    auto png = encode_indexed_png(image.pixels, image.width, image.height);
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(test::colour_type_of(*png), 3);
    EXPECT_NE(test::find_chunk(test::list_chunks(*png), "tRNS"), nullptr);
}

TEST(EncodeScreenshotPng, PaletteBelowMinimumQualityFallsBackToLossless)
{
    RgbaImage image = noise_screen();
    auto indexed = encode_indexed_png(image.pixels, image.width, image.height);
    ASSERT_FALSE(indexed);
    EXPECT_EQ(indexed.error().text(), "QUALITY_TOO_LOW");
    EXPECT_TRUE(is_quality_too_low(indexed.error()));

    auto png = encode_screenshot_png(image, "palette");
    ASSERT_TRUE(png) << png.error().text();
    expect_exact(*png, image);
}

TEST(EncodeIndexedPng, ReturnsOtherQuantiserErrorsWithTheirNames)
{
    Bytes pixels(10 * 10 * 4 - 4, 0);
    auto short_buffer = encode_indexed_png(pixels, 10, 10);
    ASSERT_FALSE(short_buffer);
    EXPECT_EQ(short_buffer.error().text(), "BUFFER_TOO_SMALL");
    EXPECT_FALSE(is_quality_too_low(short_buffer.error()));

    auto no_width = encode_indexed_png({}, 0, 10);
    ASSERT_FALSE(no_width);
    EXPECT_EQ(no_width.error().text(), "VALUE_OUT_OF_RANGE");
}

TEST(EncodeScreenshotPng, LosslessWayKeepsSmallAndOddSizedImagesExactly)
{
    for (auto [width, height] : { std::pair { 1u, 1u }, { 5u, 5u }, { 7u, 3u }, { 333u, 2u } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        auto image = image_of(width, height, [](uint32_t x, uint32_t y) {
            return Pixel { uint8_t(x * 37), uint8_t(y * 91), uint8_t(x * y), 255 };
        });
        auto png = encode_screenshot_png(image, "lossless");
        ASSERT_TRUE(png) << png.error().text();
        expect_exact(*png, image);
    }
}

} // namespace
} // namespace frameloft
