#include "video_recorder/progress_layout.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(ProgressLayout, FillIsAShareOf272PixelsCappedAt100)
{
    const struct {
        uint32_t percent, capped;
        int32_t fill;
    } cases[] = {
        { 0, 0, 0 },
        { 1, 1, 2 },
        { 5, 5, 13 },
        { 10, 10, 27 },
        { 75, 75, 204 },
        { 100, 100, 272 },
        { 150, 100, 272 },
        { 4294967295u, 100, 272 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capped_percent(c.percent), c.capped) << c.percent;
        EXPECT_EQ(progress_fill_width(c.percent), c.fill) << c.percent;
    }
}

TEST(ProgressLayout, PlacedNearTheLowerRightCorner)
{
    const struct {
        int32_t width, height;
        ProgressPlace place;
    } cases[] = {
        { 1280, 800, { 956, 674 } },
        { 1920, 1080, { 1596, 954 } },
        { 325, 127, { 1, 1 } },
        { 324, 800, { DEFAULT_POSITION, 674 } },
        { 1280, 126, { 956, DEFAULT_POSITION } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress_window_place(c.width, c.height), c.place) << c.width << "x" << c.height;
}

TEST(ProgressLayout, LineIsTextSpacePercent)
{
    EXPECT_EQ(progress_line("Uploading...", 75), "Uploading... 75%");
    EXPECT_EQ(progress_line("", 100), " 100%");
}

} // namespace
} // namespace frameloft
