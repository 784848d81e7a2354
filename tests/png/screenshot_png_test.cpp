#include "png/screenshot_png.hpp"

#include "png/png_optimiser.hpp"
#include "png/quantiser.hpp"
#include "png_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
RgbaImage noise_screen(uint32_t width = 128, uint32_t height = 128)
{
    std::mt19937 random(7);
    return image_of(width, height, [&](uint32_t, uint32_t) {
        return Pixel { uint8_t(random()), uint8_t(random()), uint8_t(random()), 255 };
    });
}

void expect_exact(const Bytes& png, const RgbaImage& image)
{
    auto decoded = testing::stb_decode(png);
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

// The pixels that the quantiser's palette and indices stand for.
RgbaImage remapped(const QuantisedImage& quantised, uint32_t width, uint32_t height)
{
    RgbaImage image { width, height, {} };
    for (uint8_t index : quantised.indices)
        image.pixels.insert(image.pixels.end(), quantised.palette.at(index).begin(), quantised.palette.at(index).end());
    return image;
}

struct PaletteCase {
    const char* name;
    RgbaImage image;
};

// Many colours (a full dithered palette), few colours (packed into fewer bits
// a pixel), greys only, and translucent pixels.
std::vector<PaletteCase> palette_cases()
{
    return {
        { "gradient", gradient_screen() },
        { "few colours",
            image_of(90, 50,
                [](uint32_t x, uint32_t y) {
                    uint8_t k = uint8_t((x / 9 + y / 10 * 3) % 7);
                    return Pixel { uint8_t(k * 36), uint8_t(200 - k * 20), uint8_t(k * k * 5), 255 };
                }) },
        { "grey ramp",
            image_of(200, 40,
                [](uint32_t x, uint32_t y) {
                    uint8_t v = uint8_t(x + y);
                    return Pixel { v, v, v, 255 };
                }) },
        { "translucent",
            image_of(64, 48,
                [](uint32_t x, uint32_t y) {
                    return Pixel { uint8_t(x * 4), uint8_t(y * 5), 90, uint8_t(x < 32 ? 255 : y * 5) };
                }) },
    };
}

// The PNG holds the quantiser's palette and indices as they are: the writer
// and the optimiser lose nothing of them.
TEST(EncodeScreenshotPng, PaletteWayDecodesToTheQuantisersRemappedPixels)
{
    for (const PaletteCase& c : palette_cases()) {
        SCOPED_TRACE(c.name);
        auto quantised = quantise(c.image.pixels, c.image.width, c.image.height);
        ASSERT_TRUE(quantised) << quantised.error().text();
        auto png = encode_screenshot_png(c.image, "palette");
        ASSERT_TRUE(png) << png.error().text();
        EXPECT_EQ(test::colour_type_of(*png), 3);
        expect_exact(*png, remapped(*quantised, c.image.width, c.image.height));
    }
}

// A photograph's kind of content: light that changes smoothly across the
// picture, warmer in some parts and cooler in others, under a fine grain.
RgbaImage photo_like()
{
    return image_of(256, 192, [](uint32_t x, uint32_t y) {
        const auto grain = [&](uint32_t salt) {
            const uint32_t hash = (x * 73856093u) ^ (y * 19349663u) ^ (salt * 83492791u);
            return double(hash % 9) - 4;
        };
        const auto level = [](double value) { return uint8_t(std::clamp(value, 0.0, 255.0)); };
        const double light = 70 + 110 * (0.5 + 0.5 * std::sin(x / 41.0) * std::cos(y / 29.0)) + y * 0.2 + grain(1);
        const double warmth = 25 * std::sin((x + 2 * y) / 53.0);
        return Pixel { level(light + warmth), level(light * 0.85 + 8 + grain(2) / 2), level(light * 0.6 - warmth + 20),
            255 };
    });
}

// Few colours, far apart (a dialog's, a chart's): the palette holds each
// exactly, so nothing is dithered. (With its target quality the quantiser may
// merge colours that lie close together, so not every picture of 256 colours
// or fewer comes back exact.) R, G and B differ in most colours, so that a
// channel taken for another shows.
std::vector<PaletteCase> pictures_of_few_distinct_colours()
{
    return {
        { "seven colours", palette_cases()[1].image },
        { "125 colours",
            image_of(128, 128,
                [](uint32_t x, uint32_t y) {
                    const uint32_t colour = (y / 8 * 16 + x / 8) % 125;
                    return Pixel { uint8_t(colour % 5 * 255 / 4), uint8_t(colour / 5 % 5 * 255 / 4),
                        uint8_t(colour / 25 * 255 / 4), 255 };
                }) },
    };
}

TEST(EncodeScreenshotPng, PaletteWayKeepsAPictureOfFewDistinctColoursExactly)
{
    for (const PaletteCase& c : pictures_of_few_distinct_colours()) {
        SCOPED_TRACE(c.name);
        auto png = encode_screenshot_png(c.image, "palette");
        ASSERT_TRUE(png) << png.error().text();
        EXPECT_EQ(test::colour_type_of(*png), 3);
        expect_exact(*png, c.image);
    }
}

// The colours as they show over black: a clear pixel's colour shows nothing,
// and a quantiser may give it any.
RgbaImage premultiplied(RgbaImage image)
{
    for (size_t at = 0; at < image.pixels.size(); at += 4)
        for (size_t channel = 0; channel < 3; ++channel)
            image.pixels[at + channel] = uint8_t((image.pixels[at + channel] * image.pixels[at + 3] + 127) / 255);
    return image;
}

TEST(EncodeScreenshotPng, PaletteWayStaysCloseToAPictureOfMoreColours)
{
    const std::vector<PaletteCase> cases = palette_cases();
    for (const PaletteCase& c : { PaletteCase { "gradient", gradient_screen() },
             PaletteCase { "photo-like", photo_like() }, cases[2], cases[3] }) {
        SCOPED_TRACE(c.name);
        auto png = encode_screenshot_png(c.image, "palette");
        ASSERT_TRUE(png) << png.error().text();
        ASSERT_EQ(test::colour_type_of(*png), 3) << "the palette way was not taken";
        auto decoded = testing::stb_decode(*png);
        ASSERT_TRUE(decoded);
        testing::expect_close_to(premultiplied(*decoded), premultiplied(c.image));
    }
}

TEST(EncodeScreenshotPng, PaletteWayGivesAnOpaqueIndexedPng)
{
    auto png = encode_screenshot_png(gradient_screen(), "palette");
    ASSERT_TRUE(png) << png.error().text();
    auto chunks = test::list_chunks(*png);
    const auto* palette = test::find_chunk(chunks, "PLTE");
    ASSERT_NE(palette, nullptr);
    EXPECT_LE(palette->data.size(), 768u);
    EXPECT_EQ(palette->data.size() % 3, 0u);
    EXPECT_EQ(test::find_chunk(chunks, "tRNS"), nullptr);
}

// The alpha of the entries that tRNS lists; the entries past its end are opaque.
std::vector<uint8_t> entry_alphas(const Bytes& png)
{
    const auto chunks = test::list_chunks(png);
    const auto* palette = test::find_chunk(chunks, "PLTE");
    const auto* alphas = test::find_chunk(chunks, "tRNS");
    if (!palette || !alphas || alphas->data.size() > palette->data.size() / 3)
        return {};
    std::vector<uint8_t> entries(palette->data.size() / 3, 255);
    std::copy(alphas->data.begin(), alphas->data.end(), entries.begin());
    return entries;
}

TEST(EncodeScreenshotPng, PaletteWayWritesAlphaOnlyForTranslucentEntries)
{
    auto image = image_of(40, 40, [](uint32_t x, uint32_t y) {
        return Pixel { uint8_t(x * 6), uint8_t(y * 6), 90, uint8_t(x < 20 ? 255 : 0) };
    });
    auto png = encode_indexed_png(image.pixels, image.width, image.height);
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(test::colour_type_of(*png), 3);
    const std::vector<uint8_t> alphas = entry_alphas(*png);
    ASSERT_FALSE(alphas.empty()) << "no tRNS chunk of at most one alpha an entry";
    // Clear and opaque entries only; each pixel decodes to its own alpha.
    EXPECT_TRUE(std::ranges::all_of(alphas, [](uint8_t alpha) { return alpha == 0 || alpha == 255; }));
    auto decoded = testing::stb_decode(*png);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->pixels.size(), image.pixels.size());
    for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
        ASSERT_EQ(decoded->pixels[alpha], image.pixels[alpha]) << "pixel " << alpha / 4;
}

// The large one has so many colours that its lossless PNG is made while the
// quantiser still searches.
TEST(EncodeScreenshotPng, PaletteBelowMinimumQualityFallsBackToLossless)
{
    for (auto [width, height] : { std::pair { 128u, 128u }, { 640u, 256u } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        RgbaImage image = noise_screen(width, height);
        auto indexed = encode_indexed_png(image.pixels, image.width, image.height);
        ASSERT_FALSE(indexed);
        EXPECT_EQ(indexed.error().text(), "QUALITY_TOO_LOW");
        EXPECT_TRUE(is_quality_too_low(indexed.error()));

        auto png = encode_screenshot_png(image, "palette");
        ASSERT_TRUE(png) << png.error().text();
        expect_exact(*png, image);
    }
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

Result<Bytes> failing_indexed_optimiser(const PngImage&)
{
    return Error("Out of memory");
}

Result<Bytes> failing_rgb_optimiser(const RgbaImage&, std::stop_token)
{
    return Error("Out of memory");
}

// Without an optimiser the PNG is returned as written: indexed at 8 bits
// with the quantiser's palette, or RGB even where a palette would hold
// every colour.
TEST(EncodeScreenshotPng, ReturnsThePngAsWrittenWhenOptimisingFails)
{
    const PngOptimisers failing { failing_indexed_optimiser, failing_rgb_optimiser };
    RgbaImage few_colours = palette_cases()[1].image;
    RgbaImage noise = noise_screen();
    struct Case {
        const char* name;
        const RgbaImage& image;
        const char* mode;
        int colour_type;
    };
    for (const Case& c :
        { Case { "palette", few_colours, "palette", 3 }, Case { "lossless", few_colours, "lossless", 2 },
            Case { "palette below minimum quality", noise, "palette", 2 } }) {
        SCOPED_TRACE(c.name);
        auto png = encode_screenshot_png(c.image, c.mode, failing);
        ASSERT_TRUE(png) << png.error().text();
        EXPECT_EQ(test::colour_type_of(*png), c.colour_type);
        EXPECT_EQ(test::bit_depth_of(*png), 8);
        if (c.colour_type == 2) {
            expect_exact(*png, c.image);
            continue;
        }
        auto quantised = quantise(c.image.pixels, c.image.width, c.image.height);
        ASSERT_TRUE(quantised);
        expect_exact(*png, remapped(*quantised, c.image.width, c.image.height));
        EXPECT_EQ(test::find_chunk(test::list_chunks(*png), "PLTE")->data.size(), quantised->palette.size() * 3);
    }
}

TEST(EncodeScreenshotPng, RefusesImagesWhoseSizeAndPixelsDisagree)
{
    struct Case {
        const char* name;
        RgbaImage image;
    };
    for (const Case& c : std::vector<Case> { { "empty", { 0, 0, {} } }, { "no width", { 0, 10, Bytes(40) } },
             { "no height", { 10, 0, Bytes(40) } }, { "no pixels", { 4, 4, {} } },
             { "a byte short", { 10, 10, Bytes(399) } }, { "a pixel short", { 10, 10, Bytes(396) } },
             { "a pixel over", { 10, 10, Bytes(404) } } }) {
        SCOPED_TRACE(c.name);
        for (const char* mode : { "palette", "lossless" }) {
            SCOPED_TRACE(mode);
            auto png = encode_screenshot_png(c.image, mode);
            EXPECT_FALSE(png);
        }
        auto lossless = encode_rgb_png(c.image);
        ASSERT_FALSE(lossless);
        EXPECT_EQ(lossless.error().top(), "Failed to encode as PNG");
        EXPECT_FALSE(smallest_png(c.image));
    }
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
