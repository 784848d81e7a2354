#include "png/capture_png.hpp"

#include "capture/screen_capture.hpp"
#include "png/screenshot_png.hpp"

namespace frameloft {

Result<Bytes> capture_and_encode_png(
    int32_t x, int32_t y, int32_t width, int32_t height, std::string_view image_compression)
{
    auto image = capture_region(x, y, width, height);
    if (!image)
        return std::move(image).error();
    return encode_screenshot_png(*image, image_compression);
}

} // namespace frameloft
