#pragma once

#include <cstdint>
#include <string_view>

namespace frameloft {

// A width and height in pixels.
struct PixelSize {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const PixelSize&) const = default;
};

// The largest output a max_resolution setting allows. The text is compared
// exactly; anything unknown (the default "800x800" included) means 800 × 800.
[[nodiscard]] PixelSize resolution_box(std::string_view max_resolution);

// The size frames are recorded at: the selection itself when it fits the box,
// else scaled down (32-bit float, as the scale has always been computed) to
// fit; both sides even and at least 2, as the H.264 encoders need.
[[nodiscard]] PixelSize output_size(int32_t width, int32_t height, PixelSize box);

// The frame rate a max_fps setting asks for: 60 for exactly 60, else 30.
[[nodiscard]] uint32_t frame_rate(uint32_t max_fps);

// The time between two frames at a frame rate (60 or 30).
[[nodiscard]] int64_t frame_interval_ns(uint32_t fps);

// The delay of each GIF frame: 16 ms at 60 frames a second, 33 ms otherwise.
[[nodiscard]] uint32_t gif_frame_delay_ms(uint32_t fps);

} // namespace frameloft
