/*
 * Reorders GDI pixels into RGBA and sizes 32-bit frames within GDI's limits.
 */
#include "capture/pixel_order.hpp"

#include <utility>

namespace frameloft {

void bgra_to_opaque_rgba(std::span<uint8_t> pixels)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::swap(pixels[i], pixels[i + 2]);
        pixels[i + 3] = 255;
    }
}

uint32_t frame_byte_count(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t bytes = int64_t { width } * height * 4;
    // For example, 32768×16384×4 is exactly 2^31 bytes, so that size yields 0.
    return bytes < (int64_t { 1 } << 31) ? static_cast<uint32_t>(bytes) : 0;
}

} // namespace frameloft
