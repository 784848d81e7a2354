#pragma once

#include "common/rgba_image.hpp"
#include "gif/neuquant.hpp"

#include <cstdint>
#include <vector>

namespace frameloft {

// A frame as GIF stores it: a colour table and one table index per pixel.
struct IndexedFrame {
    std::vector<Rgb> palette; // 1 to 256 colours
    std::vector<uint8_t> indices;
};

// The frame's exact colours, in the order they first appear, when it has 256
// or fewer distinct colours (alpha is ignored: frames are opaque); otherwise
// the 256 colours NeuQuant learns from every pixel, each pixel mapped to the
// nearest of them.
[[nodiscard]] IndexedFrame index_frame(const RgbaImage& frame);

} // namespace frameloft
