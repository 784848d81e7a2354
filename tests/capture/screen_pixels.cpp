#include "capture/screen_pixels.hpp"

#include "capture/screen_capture.hpp"
#include "support/wait_until.hpp"

namespace frameloft::testing {

Rgba screen_pixel(int32_t x, int32_t y)
{
    auto image = capture_region(GetSystemMetrics(SM_XVIRTUALSCREEN) + x, GetSystemMetrics(SM_YVIRTUALSCREEN) + y, 1, 1);
    return image ? rgba_at(*image, 0, 0) : Rgba { 1, 2, 3, 0 };
}

bool screen_shows(int32_t x, int32_t y, COLORREF colour)
{
    return wait_until([&] { return screen_pixel(x, y) == opaque(colour); });
}

} // namespace frameloft::testing
