#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"
#include "png/png_format.hpp"

#include <span>

namespace frameloft {

// Rewrites a PNG as the smallest file of exactly the same pixels that it
// finds: it tries the colour layouts that hold the pixels (palette at 1 to 8
// bits, grey, RGB), each with the five row filters and the adaptive choice,
// ranks them with a fast compression and compresses the best at libdeflate's
// highest level. Chunks that only describe the file are dropped; those that
// change how colours are shown are kept. Fails on files it cannot decode.
[[nodiscard]] Result<Bytes> rewrite_png_smallest(std::span<const uint8_t> png);

// What rewrite_png_smallest makes of any PNG of these pixels, for an image
// still in memory, so that it is neither written nor read back first. Fails,
// without throwing, when memory or threads run out.
[[nodiscard]] Result<Bytes> smallest_png(const RgbaImage& image);

// The same for the pixels of an 8-bit indexed image; fails also when an index
// lies outside its palette.
[[nodiscard]] Result<Bytes> smallest_png(const PngImage& indexed);

// rewrite_png_smallest, or the input unchanged when that fails or gains nothing.
Bytes optimise_png(Bytes png);

} // namespace frameloft
