#pragma once

#include "common/rgba_image.hpp"

#include <cstdint>
#include <vector>

namespace frameloft {

inline constexpr uint8_t GIF_TRAILER = 0x3B;

// "GIF89a", the logical screen of the animation's size with a global colour
// table of two black entries and background index 0, and the NETSCAPE2.0
// application extension that loops the animation forever.
void append_gif_header(uint16_t width, uint16_t height, std::vector<uint8_t>& out);

// One frame drawn over the whole screen at (0, 0): a graphic control extension
// (restore to background afterwards, the delay in hundredths of a second, no
// transparent colour), the image descriptor, the frame's own colour table and
// its LZW-coded pixels. The frame must fit the 16-bit sizes of the format.
void append_gif_frame(const RgbaImage& frame, uint16_t delay_hundredths, std::vector<uint8_t>& out);

} // namespace frameloft
