#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"
#include "png/png_format.hpp"

#include <span>
#include <string>
#include <vector>

namespace frameloft {

// A chunk that changes how the pixels are shown (gAMA, cHRM, sRGB, iCCP,
// cICP), carried over when the image is written again.
struct ColourChunk {
    std::string type;
    Bytes data;
};

struct DecodedPng {
    PngHeader header;
    RgbaImage image;
    std::vector<ColourChunk> colour_chunks;
};

// Decodes a non-interlaced PNG of up to 8 bits a sample into RGBA, checking
// every chunk's CRC. Other PNGs (16-bit, interlaced) and damaged files fail.
[[nodiscard]] Result<DecodedPng> read_png(std::span<const uint8_t> file);

} // namespace frameloft
