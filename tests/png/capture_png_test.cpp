#include "png/capture_png.hpp"

#include "capture/colour_window.hpp"
#include "capture/screen_capture.hpp"
#include "png/quantiser.hpp"
#include "png_test_support.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace frameloft {
namespace {

using frameloft::testing::ColourWindow;
using frameloft::testing::wait_until;

constexpr RECT window_rect { 240, 160, 368, 256 };
constexpr LONG window_width = window_rect.right - window_rect.left;
constexpr LONG window_height = window_rect.bottom - window_rect.top;
constexpr LONG block_size = 2;

// 64 × 48 blocks of 2 × 2 pixels, each of its own colour: 3072 colours, far
// more than a palette holds, in smooth ramps that a palette with dithering
// still renders above the minimum quality.
COLORREF block_colour(LONG column, LONG row)
{
    return RGB(column * 4, row * 5, 160);
}

std::vector<ColourWindow::Block> colour_blocks()
{
    std::vector<ColourWindow::Block> blocks;
    for (LONG row = 0; row < window_height / block_size; ++row)
        for (LONG column = 0; column < window_width / block_size; ++column)
            blocks.push_back(
                { { column * block_size, row * block_size, (column + 1) * block_size, (row + 1) * block_size },
                    block_colour(column, row) });
    return blocks;
}

RgbaImage expected_pixels()
{
    return test::image_of(uint32_t(window_width), uint32_t(window_height), [](uint32_t x, uint32_t y) {
        COLORREF c = block_colour(LONG(x) / block_size, LONG(y) / block_size);
        return std::array<uint8_t, 4> { GetRValue(c), GetGValue(c), GetBValue(c), 255 };
    });
}

struct ColoursOnScreen : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(window.handle());
        ASSERT_TRUE(wait_until([&] {
            auto grabbed = capture_region(window_rect.left, window_rect.top, window_width, window_height);
            return grabbed && grabbed->pixels == colours.pixels;
        })) << "the test window never showed its colours";
    }
    ColourWindow window { window_rect, RGB(0, 0, 0), colour_blocks() };
    RgbaImage colours = expected_pixels();
};

TEST_F(ColoursOnScreen, LosslessWayDecodesToTheGrabbedPixels)
{
    auto png = capture_and_encode_png(window_rect.left, window_rect.top, window_width, window_height, "lossless");
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(test::colour_type_of(*png), 2);
    auto decoded = testing::stb_decode(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, uint32_t(window_width));
    EXPECT_EQ(decoded->height, uint32_t(window_height));
    EXPECT_TRUE(decoded->pixels == colours.pixels);
}

// The palette's pixels are those the quantiser made of the grab, and they
// stand for the picture on the screen.
TEST_F(ColoursOnScreen, PaletteWayDecodesToTheQuantisersPixelsCloseToThePicture)
{
    auto quantised = quantise(colours.pixels, colours.width, colours.height);
    ASSERT_TRUE(quantised) << quantised.error().text();
    Bytes remapped;
    for (uint8_t index : quantised->indices)
        remapped.insert(remapped.end(), quantised->palette.at(index).begin(), quantised->palette.at(index).end());
    ASSERT_FALSE(remapped == colours.pixels) << "a palette holds every colour; the test shows nothing";

    auto png = capture_and_encode_png(window_rect.left, window_rect.top, window_width, window_height, "palette");
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(test::colour_type_of(*png), 3);
    EXPECT_EQ(test::find_chunk(test::list_chunks(*png), "tRNS"), nullptr);
    auto decoded = testing::stb_decode(*png);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->pixels == remapped);
    testing::expect_close_to(*decoded, colours);
}

TEST(CaptureAndEncodePng, ReturnsAFailedGrabUnchanged)
{
    auto grabbed = capture_region(0, 0, 0, 10);
    ASSERT_FALSE(grabbed);
    auto png = capture_and_encode_png(0, 0, 0, 10, "palette");
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().text(), grabbed.error().text());
}

} // namespace
} // namespace frameloft
