#include "common/handle.hpp"
#include "settings_process.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

constexpr int BAND_TOP = 12;
constexpr int BAND_BOTTOM = 44;
constexpr int WIDTH = 640;

// The window's header band as the screen shows it, row by row.
std::vector<COLORREF> grab_band(const SettingsProcess& program)
{
    const POINT origin = program.screen_point(0, 0);
    const WindowDc screen = screen_dc();
    const UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    const UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), WIDTH, BAND_BOTTOM));
    {
        const auto selected = select_into(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, WIDTH, BAND_BOTTOM, screen.get(), origin.x, origin.y, SRCCOPY);
    }
    BITMAPINFO info {};
    info.bmiHeader = { .biSize = sizeof(BITMAPINFOHEADER),
        .biWidth = WIDTH,
        .biHeight = -BAND_BOTTOM,
        .biPlanes = 1,
        .biBitCount = 32,
        .biCompression = BI_RGB };
    std::vector<COLORREF> pixels(WIDTH * BAND_BOTTOM);
    GetDIBits(memory.get(), bitmap.get(), 0, BAND_BOTTOM, pixels.data(), &info, DIB_RGB_COLORS);
    for (COLORREF& pixel : pixels) // BGRA in memory: swap into COLORREF order
        pixel = RGB(GetBValue(pixel), GetGValue(pixel), GetRValue(pixel));
    return pixels;
}

struct Ink {
    int left = WIDTH, right = -1, top = BAND_BOTTOM, bottom = -1;
    int darkest = 255;
};

// Where the pixels that are not the background lie within columns [from, to).
Ink ink_between(const std::vector<COLORREF>& pixels, int from, int to)
{
    Ink ink;
    for (int y = 0; y < BAND_BOTTOM; ++y) {
        for (int x = from; x < to; ++x) {
            const COLORREF pixel = pixels[y * WIDTH + x];
            if (pixel == RGB(240, 240, 240))
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.darkest = std::min<int>(ink.darkest, GetRValue(pixel));
        }
    }
    return ink;
}

TEST(SettingsHeader, ShowsTheTitleLeftAndTheVersionRight)
{
    SettingsProcess program;
    ASSERT_EQ(program.start(), "");
    std::vector<COLORREF> pixels;
    // Painted once the title's ink shows on the light background.
    ASSERT_TRUE(wait_until([&] {
        pixels = grab_band(program);
        return pixels[2 * WIDTH + 2] == RGB(240, 240, 240) && ink_between(pixels, 0, 300).right >= 0
            && ink_between(pixels, 300, WIDTH).right >= 0;
    }));

    const Ink title = ink_between(pixels, 0, 300);
    EXPECT_GE(title.left, 18);
    EXPECT_LE(title.left, 24);
    EXPECT_GT(title.right, 150); // "Frameloft Preferences" is long
    EXPECT_GE(title.top, BAND_TOP);
    EXPECT_NEAR(title.darkest, 51, 20);

    const Ink version = ink_between(pixels, 300, WIDTH);
    EXPECT_LE(version.right, WIDTH - 20 - 1);
    EXPECT_GE(version.right, WIDTH - 20 - 4);
    EXPECT_LT(version.right - version.left, 100); // "v1.4.0" only
    EXPECT_GE(version.top, BAND_TOP);
    EXPECT_NEAR(version.darkest, 102, 25);
    // Both lines are centred in the same band.
    EXPECT_NEAR((title.top + title.bottom) / 2, (BAND_TOP + BAND_BOTTOM) / 2, 3);
    EXPECT_NEAR((version.top + version.bottom) / 2, (BAND_TOP + BAND_BOTTOM) / 2, 3);
}

} // namespace
} // namespace frameloft
