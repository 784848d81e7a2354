#include "capture/frame_grabber.hpp"

#include "capture/colour_window.hpp"
#include "capture/gdi_calls.hpp"
#include "capture/gdi_probe.hpp"
#include "capture/pixels.hpp"
#include "capture/screen_pixels.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace frameloft {
namespace {

using testing::ColourWindow;
using testing::opaque;
using testing::rgba_at;
using testing::screen_shows;

constexpr RECT window_rect { 200, 100, 280, 180 };
constexpr COLORREF quadrant_colours[] = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(200, 150, 100) };

// Four 40 × 40 quadrants: top left, top right, bottom left, bottom right.
std::vector<ColourWindow::Block> quadrants()
{
    std::vector<ColourWindow::Block> blocks;
    for (LONG i = 0; i < 4; ++i)
        blocks.push_back({ { (i % 2) * 40, (i / 2) * 40, (i % 2) * 40 + 40, (i / 2) * 40 + 40 }, quadrant_colours[i] });
    return blocks;
}

struct QuadrantsOnScreen : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(window.handle());
        ASSERT_TRUE(screen_shows(window_rect.left + 79, window_rect.top + 79, quadrant_colours[3]))
            << "the test window was never painted";
    }
    ColourWindow window { window_rect, RGB(0, 0, 0), quadrants() };
};

TEST_F(QuadrantsOnScreen, EqualSizesCopyPixelsExactlyWithoutAStretchMode)
{
    auto grabber = FrameGrabber::create(window_rect.left, window_rect.top, 80, 80, 80, 80);
    ASSERT_TRUE(grabber) << grabber.error().text();
    EXPECT_NE(grabber->stretch_mode(), HALFTONE);

    auto frame = grabber->grab_frame();
    ASSERT_TRUE(frame) << frame.error().text();
    ASSERT_EQ(frame->size(), 80u * 80 * 4);
    for (int i = 0; i < 4; ++i) {
        const size_t at = ((i / 2) * 40 + 20) * 80 * 4 + ((i % 2) * 40 + 20) * 4;
        const COLORREF c = quadrant_colours[i];
        EXPECT_EQ((*frame)[at], GetBValue(c)) << "quadrant " << i;
        EXPECT_EQ((*frame)[at + 1], GetGValue(c)) << "quadrant " << i;
        EXPECT_EQ((*frame)[at + 2], GetRValue(c)) << "quadrant " << i;
    }

    auto image = grabber->grab_frame_rgba();
    ASSERT_TRUE(image) << image.error().text();
    ASSERT_EQ(image->width, 80u);
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 80; ++x)
            ASSERT_EQ(rgba_at(*image, x, y), opaque(quadrant_colours[(y / 40) * 2 + x / 40])) << x << "," << y;
}

TEST_F(QuadrantsOnScreen, SmallerOutputIsScaledWithHalftone)
{
    auto grabber = FrameGrabber::create(window_rect.left, window_rect.top, 80, 80, 40, 40);
    ASSERT_TRUE(grabber) << grabber.error().text();
    EXPECT_EQ(grabber->stretch_mode(), HALFTONE);

    auto image = grabber->grab_frame_rgba();
    ASSERT_TRUE(image) << image.error().text();
    ASSERT_EQ(image->width, 40u);
    ASSERT_EQ(image->height, 40u);
    for (int i = 0; i < 4; ++i) {
        const testing::Rgba expected = opaque(quadrant_colours[i]);
        const testing::Rgba got = rgba_at(*image, (i % 2) * 20 + 10, (i / 2) * 20 + 10);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(got[c] - expected[c]), 2) << "quadrant " << i;
        EXPECT_EQ(got[3], 255);
    }
}

TEST_F(QuadrantsOnScreen, EveryGrabReusesTheSameMemory)
{
    auto grabber = FrameGrabber::create(window_rect.left, window_rect.top, 80, 80, 80, 80);
    ASSERT_TRUE(grabber) << grabber.error().text();
    auto first = grabber->grab_frame();
    ASSERT_TRUE(first);
    ASSERT_EQ((*first)[2], 255) << "red expected in the top-left corner";

    window.repaint(RGB(0, 0, 255), {});
    ASSERT_TRUE(screen_shows(window_rect.left, window_rect.top, RGB(0, 0, 255)));
    auto second = grabber->grab_frame();
    ASSERT_TRUE(second);
    EXPECT_EQ(first->data(), second->data());
    EXPECT_EQ((*first)[0], 255) << "the first frame's bytes now hold the second grab";
    EXPECT_EQ((*first)[2], 0);
}

TEST(FrameGrabber, NonPositiveSizesFailWithoutHoldingAGdiObject)
{
    {
        testing::GdiLeakProbe probe;
        HBRUSH kept = CreateSolidBrush(RGB(9, 9, 9));
        EXPECT_TRUE(probe.leaked()) << "the probe must notice a kept object";
        DeleteObject(kept);
    }
    const int32_t sizes[][4] = { { 0, 10, 10, 10 }, { 10, 0, 10, 10 }, { 10, 10, 0, 10 }, { 10, 10, 10, 0 },
        { -1, 10, 10, 10 }, { 10, 10, 10, -5 } };
    for (const auto& s : sizes) {
        testing::GdiLeakProbe probe;
        auto grabber = FrameGrabber::create(0, 0, s[0], s[1], s[2], s[3]);
        ASSERT_FALSE(grabber);
        EXPECT_EQ(grabber.error().text(), "Invalid capture dimensions");
        EXPECT_FALSE(probe.leaked()) << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
    }
}

HBITMAP WINAPI no_dib_section(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Makes the DIB section but hands out no pixel pointer.
HBITMAP WINAPI dib_section_without_pixels(
    HDC dc, const BITMAPINFO* info, UINT usage, void** pixels, HANDLE section, DWORD offset)
{
    HBITMAP made = CreateDIBSection(dc, info, usage, pixels, section, offset);
    *pixels = nullptr;
    return made;
}

TEST(FrameGrabber, AFailureAfterTheDeviceContextsExistKeepsNoGdiObject)
{
    // The first use of the screen's DC may set up what the system keeps for it.
    ASSERT_TRUE(FrameGrabber::create(0, 0, 8, 8, 8, 8));
    struct Case {
        const char* name;
        GdiCalls gdi;
        int32_t output_size; // the source is 16 × 16
        const char* error;
    };
    const Case cases[] = {
        { "no memory DC", { .create_compatible_dc = testing::no_memory_dc }, 16, "Failed to create compatible DC" },
        { "no DIB section", { .create_dib_section = no_dib_section }, 16, "Failed to create DIB section" },
        { "no DIB section, scaled", { .create_dib_section = no_dib_section }, 8, "Failed to create DIB section" },
        { "no pixels", { .create_dib_section = dib_section_without_pixels }, 16, "Failed to create DIB section" },
        { "no pixels, scaled", { .create_dib_section = dib_section_without_pixels }, 8,
            "Failed to create DIB section" },
    };
    for (const Case& c : cases) {
        testing::GdiLeakProbe probe;
        auto grabber = FrameGrabber::create(0, 0, 16, 16, c.output_size, c.output_size, c.gdi);
        ASSERT_FALSE(grabber) << c.name;
        EXPECT_EQ(grabber.error().text(), c.error) << c.name;
        EXPECT_FALSE(probe.leaked()) << c.name;
    }
}

TEST(GdiLeakProbe, NoticesAnObjectKeptAmongOthersFreed)
{
    testing::GdiLeakProbe probe;
    HBRUSH first = CreateSolidBrush(RGB(9, 9, 9));
    HBRUSH kept = CreateSolidBrush(RGB(9, 9, 9));
    HBRUSH last = CreateSolidBrush(RGB(9, 9, 9));
    DeleteObject(last);
    DeleteObject(first);
    EXPECT_TRUE(probe.leaked()) << "an object made between two freed ones";
    DeleteObject(kept);
    EXPECT_FALSE(probe.leaked()) << "all freed, in another order";
}

} // namespace
} // namespace frameloft
