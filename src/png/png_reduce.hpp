#pragma once

#include "common/rgba_image.hpp"
#include "png/png_format.hpp"

#include <vector>

namespace frameloft {

// The PNG layouts worth trying for these pixels, each holding exactly them:
// a palette at the smallest bit depth (1, 2, 4 or 8) when there are at most
// 256 colours, greyscale (with alpha when needed) when every pixel is grey,
// and otherwise RGB, or RGBA when some pixel is not opaque.
std::vector<PngImage> candidate_layouts(const RgbaImage& image);

// The same layouts for the pixels of an 8-bit indexed image, found without
// expanding it to RGBA; none when an index lies outside the palette.
std::vector<PngImage> candidate_layouts(const PngImage& indexed);

} // namespace frameloft
