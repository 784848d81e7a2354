#include "png/png_writer.hpp"

#include "png_test_support.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

using Pixel = std::array<uint8_t, 4>;

TEST(WritePng, EveryFilterStrategyDecodesToTheSamePixels)
{
    auto image = test::image_of(67, 41, [](uint32_t x, uint32_t y) {
        return Pixel { uint8_t(x * 3 + y), uint8_t(y * 5), uint8_t((x ^ y) * 7), uint8_t(255 - x) };
    });
    PngImage layout { { 67, 41, 8, ColourType::rgba }, {}, {}, image.pixels };
    for (FilterStrategy filter : all_filter_strategies) {
        SCOPED_TRACE(int(filter));
        for (int level : { 1, 12 }) {
            auto png = write_png(layout, { .compression_level = level, .filter = filter });
            ASSERT_TRUE(png);
            auto decoded = testing::stb_decode(*png);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(decoded->pixels == image.pixels);
        }
    }
}

TEST(WritePng, PacksLowBitDepthPaletteRows)
{
    // 2-bit indices, 5 pixels a row: the last byte of each row is partly padding.
    PngImage layout { { 5, 3, 2, ColourType::indexed }, { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 }, { 255, 128 },
        {} };
    uint8_t indices[3][5] = { { 0, 1, 2, 3, 0 }, { 3, 3, 2, 1, 1 }, { 2, 0, 1, 3, 2 } };
    for (auto& row : indices) {
        layout.rows.push_back(uint8_t(row[0] << 6 | row[1] << 4 | row[2] << 2 | row[3]));
        layout.rows.push_back(uint8_t(row[4] << 6));
    }
    auto png = write_png(layout, { .filter = FilterStrategy::paeth });
    ASSERT_TRUE(png);
    auto decoded = testing::stb_decode(*png);
    ASSERT_TRUE(decoded);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = &decoded->pixels[(y * 5 + x) * 4];
            int i = indices[y][x];
            Pixel expected { layout.palette[i * 3], layout.palette[i * 3 + 1], layout.palette[i * 3 + 2],
                uint8_t(i == 0   ? 255
                        : i == 1 ? 128
                                 : 255) };
            EXPECT_EQ((Pixel { p[0], p[1], p[2], p[3] }), expected) << x << "," << y;
        }
}

TEST(WritePng, RefusesInvalidLayouts)
{
    struct Case {
        const char* name;
        PngImage image;
    };
    const Bytes two_entries { 1, 2, 3, 4, 5, 6 };
    std::vector<Case> cases {
        { "zero width", { { 0, 4, 8, ColourType::rgb }, {}, {}, {} } },
        { "zero height", { { 4, 0, 8, ColourType::rgb }, {}, {}, {} } },
        { "too wide", { { 0x80000000u, 1, 8, ColourType::grey }, {}, {}, {} } },
        { "16 bits", { { 4, 4, 16, ColourType::rgb }, {}, {}, {} } },
        { "depth 4 RGB", { { 4, 4, 4, ColourType::rgb }, {}, {}, {} } },
        { "indexed without palette", { { 4, 4, 8, ColourType::indexed }, {}, {}, {} } },
        { "palette larger than the depth allows", { { 4, 4, 1, ColourType::indexed }, Bytes(9, 0), {}, {} } },
        { "palette of 257 entries", { { 4, 4, 8, ColourType::indexed }, Bytes(771, 0), {}, {} } },
        { "palette on RGB", { { 4, 4, 8, ColourType::rgb }, two_entries, {}, {} } },
        { "alpha list on RGB", { { 4, 4, 8, ColourType::rgb }, {}, { 0 }, {} } },
        { "alpha list longer than palette", { { 4, 4, 8, ColourType::indexed }, two_entries, { 0, 0, 0 }, {} } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(check_png_layout(c.image));
        EXPECT_FALSE(write_png(c.image, {}));
    }
}

TEST(WritePng, RefusesRowsOfTheWrongSize)
{
    for (size_t size : { size_t { 0 }, size_t { 47 }, size_t { 49 } }) {
        PngImage image { { 4, 4, 8, ColourType::rgb }, {}, {}, Bytes(size, 0) };
        EXPECT_TRUE(check_png_layout(image));
        auto png = write_png(image, {});
        ASSERT_FALSE(png);
        EXPECT_EQ(png.error().text(), "Image data holds " + std::to_string(size) + " bytes, expected 48");
    }
}

} // namespace
} // namespace frameloft
