#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"
#include "png/png_format.hpp"

#include <span>
#include <stop_token>

namespace frameloft {

// Rewrites a PNG as the smallest file of exactly the same pixels that it
// finds: it tries the colour layouts that hold the pixels (palette at 1 to 8
// bits, grey, RGB), each with the five row filters and the adaptive choice,
// ranks them with a fast compression and compresses the best at libdeflate's
// highest level. Chunks that only describe the file are dropped; those that
// change how colours are shown are kept. Fails on files it cannot decode.
[[nodiscard]] Result<Bytes> rewrite_png_smallest(std::span<const uint8_t> png);

// Fails when the image's size and pixel bytes do not make a PNG: a side of 0
// or of 2^31 pixels or more, or not exactly width × height × 4 bytes.
[[nodiscard]] Result<void> check_rgba_image(const RgbaImage& image);

// What rewrite_png_smallest makes of any PNG of these pixels, for an image
// still in memory, so that it is neither written nor read back first. Fails,
// without throwing, when the image is not valid (check_rgba_image), when
// memory or threads run out, or when stop is requested before the end.
[[nodiscard]] Result<Bytes> smallest_png(const RgbaImage& image, std::stop_token stop = {});

// The same for the pixels of an 8-bit indexed image; fails also when an index
// lies outside its palette.
[[nodiscard]] Result<Bytes> smallest_png(const PngImage& indexed);

// The PNG of an 8-bit indexed image whose indices come from error-diffusion
// dithering, as the quantiser gives them: its palette in its own order
// without the unused entries, rows unfiltered, compressed on every thread.
// The trials of smallest_png are left out: they pay off only where fewer
// bits a pixel or greyscale may win, and those images take smallest_png's
// way. Fails as smallest_png does for indexed images.
[[nodiscard]] Result<Bytes> dithered_palette_png(const PngImage& indexed);

// rewrite_png_smallest, or the input unchanged when that fails or gains nothing.
Bytes optimise_png(Bytes png);

} // namespace frameloft
