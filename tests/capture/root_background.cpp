#include "capture/root_background.hpp"

#include "common/handle.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

namespace frameloft::testing {
namespace {

struct ScreenSize {
    int32_t width;
    int32_t height;
};

ScreenSize screen_size()
{
    return { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
}

// A binary PPM of the whole screen.
std::string portable_pixmap(const RootBackground::Colour& colour)
{
    const auto [width, height] = screen_size();
    std::string image = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    image.reserve(image.size() + static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            image += static_cast<char>(GetRValue(c));
            image += static_cast<char>(GetGValue(c));
            image += static_cast<char>(GetBValue(c));
        }
    }
    return image;
}

// Whether the screen shows the picture at a spread of points.
bool screen_shows(const RootBackground::Colour& colour)
{
    const auto [width, height] = screen_size();
    const WindowDc screen = screen_dc();
    for (int32_t y = 0; y < height; y += 97)
        for (int32_t x = 0; x < width; x += 89)
            if (GetPixel(screen.get(), x, y) != colour(x, y))
                return false;
    return true;
}

COLORREF black(int32_t, int32_t)
{
    return RGB(0, 0, 0);
}

} // namespace

RootBackground::RootBackground(const Colour& colour)
    : failure_(show(colour))
{
}

RootBackground::~RootBackground()
{
    show(black);
}

std::string RootBackground::show(const Colour& colour)
{
    const std::string file = "root.ppm";
    write_bytes(folder_.windows_path(file), portable_pixmap(colour));
    // ImageMagick's display sets the root window's background and ends; its
    // exit code says nothing (it is 1 after a background it did set), so the
    // screen is what tells.
    if (!run_linux({ "display", "-window", "root", folder_.unix_path(file) }))
        return "ImageMagick's display could not be run";
    if (!wait_until([&] { return screen_shows(colour); }))
        return "the screen never showed the root window's new background";
    return "";
}

} // namespace frameloft::testing
