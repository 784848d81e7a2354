#include "video_recorder/recording_format.hpp"

#include <algorithm>
#include <cmath>

namespace frameloft {
namespace {

uint32_t even_at_least_two(uint32_t value)
{
    return std::max<uint32_t>(value & ~1u, 2);
}

uint32_t scaled_side(int32_t side, float scale)
{
    const float product = static_cast<float>(side) * scale;
    // std::round rounds halves away from zero.
    return even_at_least_two(static_cast<uint32_t>(std::max(0.0f, std::round(product))));
}

} // namespace

PixelSize resolution_box(std::string_view max_resolution)
{
    if (max_resolution == "1280x720" || max_resolution == "1280 x 720")
        return { 1280, 720 };
    if (max_resolution == "1920x1080" || max_resolution == "1920 x 1080")
        return { 1920, 1080 };
    return { 800, 800 };
}

PixelSize output_size(int32_t width, int32_t height, PixelSize box)
{
    const auto w = static_cast<uint32_t>(std::max(width, 0));
    const auto h = static_cast<uint32_t>(std::max(height, 0));
    if (w <= box.width && h <= box.height)
        return { even_at_least_two(w), even_at_least_two(h) };
    const float scale = std::min(static_cast<float>(box.width) / static_cast<float>(width),
        static_cast<float>(box.height) / static_cast<float>(height));
    return { scaled_side(width, scale), scaled_side(height, scale) };
}

uint32_t frame_rate(uint32_t max_fps)
{
    return max_fps == 60 ? 60 : 30;
}

int64_t frame_interval_ns(uint32_t fps)
{
    return fps == 60 ? 16'666'666 : 33'333'333;
}

uint32_t gif_frame_delay_ms(uint32_t fps)
{
    return fps == 60 ? 16 : 33;
}

} // namespace frameloft
