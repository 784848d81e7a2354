#pragma once

#include "common/error.hpp"
#include "png/png_format.hpp"

#include <array>
#include <span>
#include <vector>

namespace frameloft {

struct QuantisedImage {
    std::vector<std::array<uint8_t, 4>> palette; // RGBA entries
    Bytes indices; // one palette index a pixel, rows top to bottom
};

// Reduces width × height RGBA pixels to at most 256 colours with libimagequant
// (speed 3, quality 75 to 98, full dithering). The error text is the
// library's error name, "QUALITY_TOO_LOW" when no palette reaches quality 75.
[[nodiscard]] Result<QuantisedImage> quantise(std::span<const uint8_t> pixels, uint32_t width, uint32_t height);

// True for quantise's error when the palette stays below the minimum quality.
bool is_quality_too_low(const Error& error);

} // namespace frameloft
