#include "png/capture_png.hpp"

#include "capture/screen_capture.hpp"
#include "png_test_support.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(CaptureAndEncodePng, LosslessWayDecodesToTheGrabbedPixels)
{
    auto grabbed = capture_region(0, 0, 48, 32);
    ASSERT_TRUE(grabbed) << grabbed.error().text();
    auto png = capture_and_encode_png(0, 0, 48, 32, "lossless");
    ASSERT_TRUE(png) << png.error().text();
    auto decoded = test::stb_decode(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 48u);
    EXPECT_EQ(decoded->height, 32u);
    EXPECT_TRUE(decoded->pixels == grabbed->pixels);
}

TEST(CaptureAndEncodePng, PaletteWayGivesAnIndexedPng)
{
    auto png = capture_and_encode_png(0, 0, 40, 40, "palette");
    ASSERT_TRUE(png) << png.error().text();
    EXPECT_EQ(test::colour_type_of(*png), 3);
    EXPECT_EQ(test::find_chunk(test::list_chunks(*png), "tRNS"), nullptr);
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
