#include "video_recorder/recording_format.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(RecordingFormat, ResolutionBoxComparesTheWholeText)
{
    const struct {
        const char* setting;
        PixelSize box;
    } cases[] = {
        { "800x800", { 800, 800 } },
        { "1280x720", { 1280, 720 } },
        { "1280 x 720", { 1280, 720 } },
        { "1920x1080", { 1920, 1080 } },
        { "1920 x 1080", { 1920, 1080 } },
        { "1920X1080", { 800, 800 } },
        { " 1920x1080", { 800, 800 } },
        { "1920x1080 ", { 800, 800 } },
        { "1920\xC3\x97"
          "1080",
            { 800, 800 } },
        { "1280  x 720", { 800, 800 } },
        { "", { 800, 800 } },
        { "4k", { 800, 800 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolution_box(c.setting), c.box) << '"' << c.setting << '"';
}

TEST(RecordingFormat, OutputSizeFitsTheBoxWithEvenSides)
{
    const struct {
        int32_t width, height;
        const char* setting;
        PixelSize out;
    } cases[] = {
        { 3000, 500, "800x800", { 800, 132 } },
        { 801, 600, "800x800", { 800, 598 } },
        { 800, 800, "800x800", { 800, 800 } },
        { 1001, 333, "1280x720", { 1000, 332 } },
        { 2560, 1440, "1920 x 1080", { 1920, 1080 } },
        { 1921, 1081, "1920x1080", { 1918, 1080 } },
        { 4000, 9, "800x800", { 800, 2 } },
        { 5, 5, "800x800", { 4, 4 } },
        { 1, 1, "800x800", { 2, 2 } },
        { 3, 801, "800x800", { 2, 800 } },
        { 1280, 800, "800x800", { 800, 500 } },
        { 1280, 800, "1280x720", { 1152, 720 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(output_size(c.width, c.height, resolution_box(c.setting)), c.out)
            << c.width << "x" << c.height << " in " << c.setting;
}

TEST(RecordingFormat, FrameRateIsSixtyOnlyForExactlySixty)
{
    const struct {
        uint32_t max_fps, fps;
        int64_t interval_ns;
        uint32_t gif_delay_ms;
    } cases[] = {
        { 60, 60, 16'666'666, 16 },
        { 30, 30, 33'333'333, 33 },
        { 59, 30, 33'333'333, 33 },
        { 61, 30, 33'333'333, 33 },
        { 0, 30, 33'333'333, 33 },
        { 120, 30, 33'333'333, 33 },
        { 4294967295u, 30, 33'333'333, 33 },
    };
    for (const auto& c : cases) {
        const uint32_t fps = frame_rate(c.max_fps);
        EXPECT_EQ(fps, c.fps) << c.max_fps;
        EXPECT_EQ(frame_interval_ns(fps), c.interval_ns) << c.max_fps;
        EXPECT_EQ(gif_frame_delay_ms(fps), c.gif_delay_ms) << c.max_fps;
    }
}

} // namespace
} // namespace frameloft
