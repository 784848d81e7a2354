#pragma once

#include "common/rgba_image.hpp"

#include <cstdint>
#include <set>

namespace frameloft::testing {

// Opaque test frames of a chosen size.
RgbaImage solid_frame(uint32_t width, uint32_t height, uint32_t rgb);
// Two colours in a pattern of stripes and blocks, like text on a page.
RgbaImage two_colour_frame(uint32_t width, uint32_t height, uint32_t ink, uint32_t paper);
// Exactly `colours` distinct colours (at most 2^24), scattered so that LZW
// meets long and short runs.
RgbaImage scattered_frame(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed);
// Smooth gradients with noise: thousands of colours, like a photograph.
RgbaImage photo_frame(uint32_t width, uint32_t height, uint32_t seed);
// A screen-like page: a few flat colours, anti-aliased edges, a gradient bar,
// shifted by `scroll` rows.
RgbaImage screen_frame(uint32_t width, uint32_t height, uint32_t scroll);

// The distinct RGB colours of an image (alpha ignored), as 0xRRGGBB.
std::set<uint32_t> colours_of(const RgbaImage& image);

} // namespace frameloft::testing
