#include "capture/screen_capture.hpp"

#include "capture/colour_window.hpp"
#include "capture/gdi_calls.hpp"
#include "capture/gdi_probe.hpp"
#include "capture/pixels.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace frameloft {
namespace {

using testing::ColourWindow;
using testing::opaque;
using testing::rgba_at;
using testing::wait_until;

constexpr RECT stripes_rect { 40, 60, 140, 110 };
// Five 20-pixel columns; the last one has no 0 or 255 channel, so any channel swap shows.
constexpr COLORREF stripe_colours[]
    = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255), RGB(12, 34, 56) };

std::vector<ColourWindow::Block> stripes()
{
    std::vector<ColourWindow::Block> blocks;
    for (LONG i = 0; i < 5; ++i)
        blocks.push_back({ { i * 20, 0, i * 20 + 20, 50 }, stripe_colours[i] });
    return blocks;
}

bool shows_stripes(const RgbaImage& image)
{
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (rgba_at(image, x, y) != opaque(stripe_colours[x / 20]))
                return false;
    return true;
}

TEST(CaptureRegion, GrabsAWindowsColoursExactlyRedFirstAndOpaque)
{
    ColourWindow window(stripes_rect, RGB(0, 0, 0), stripes());
    ASSERT_TRUE(window.handle());

    RgbaImage last;
    const bool exact = wait_until([&] {
        auto image = capture_region(40, 60, 100, 50);
        if (!image)
            return false;
        last = std::move(*image);
        return shows_stripes(last);
    });
    ASSERT_TRUE(exact) << "the grab never matched the painted window";
    EXPECT_EQ(last.width, 100u);
    EXPECT_EQ(last.height, 50u);
    EXPECT_EQ(rgba_at(last, 0, 0), (testing::Rgba { 255, 0, 0, 255 }));
}

TEST(CaptureRegion, FiveByFiveIsOneHundredBytes)
{
    ColourWindow window(stripes_rect, RGB(0, 0, 0), stripes());
    ASSERT_TRUE(wait_until([] {
        auto image = capture_region(45, 65, 5, 5);
        return image && rgba_at(*image, 4, 4) == opaque(RGB(255, 0, 0));
    }));
    auto image = capture_region(45, 65, 5, 5);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->width, 5u);
    EXPECT_EQ(image->height, 5u);
    EXPECT_EQ(image->pixels.size(), 100u);
    for (size_t i = 0; i < 100; i += 4)
        EXPECT_EQ(image->pixels[i], 255) << "pixel " << i / 4;
}

TEST(CaptureRegion, RefusesSizesItsByteCountCannotHold)
{
    // 65536 × 8192 is 2^29 pixels: 2^31 bytes, beyond a signed 32-bit size.
    const std::tuple<int32_t, int32_t> sizes[] = { { 0, 5 }, { 5, 0 }, { -3, 5 }, { 5, -3 }, { 65536, 8192 } };
    for (const auto& [width, height] : sizes) {
        auto image = capture_region(0, 0, width, height);
        ASSERT_FALSE(image) << width << " x " << height;
        EXPECT_EQ(image.error().text(), "Invalid capture dimensions");
    }
}

HBITMAP WINAPI no_bitmap(HDC, int, int)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

BOOL WINAPI failing_blit(HDC, int, int, int, int, HDC, int, int, DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

int WINAPI failing_dibits(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT)
{
    return 0;
}

TEST(CaptureRegion, AFailureAfterTheDeviceContextsExistKeepsNoGdiObject)
{
    // The first use of the screen's DC may set up what the system keeps for it.
    ASSERT_TRUE(capture_region(0, 0, 4, 4));
    const std::tuple<const char*, GdiCalls, const char*> cases[] = {
        { "no memory DC", { .create_compatible_dc = testing::no_memory_dc }, "Failed to create compatible DC" },
        { "no bitmap", { .create_compatible_bitmap = no_bitmap }, "Failed to create compatible bitmap" },
        // The bitmap is selected into the memory DC at this point.
        { "blit fails", { .bit_blt = failing_blit }, "BitBlt failed" },
        { "no pixels read", { .get_dibits = failing_dibits }, "GetDIBits failed" },
    };
    for (const auto& [name, gdi, error] : cases) {
        testing::GdiLeakProbe probe;
        auto image = capture_region(0, 0, 16, 16, gdi);
        ASSERT_FALSE(image) << name;
        EXPECT_EQ(image.error().text(), error) << name;
        EXPECT_FALSE(probe.leaked()) << name;
    }
}

} // namespace
} // namespace frameloft
