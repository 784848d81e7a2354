#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"
#include "png/png_format.hpp"
#include "png/png_optimiser.hpp"

#include <span>
#include <stop_token>
#include <string_view>

namespace frameloft {

// The optimising step of each way: the smallest PNG of an image still in
// memory. When a step fails, the PNG is written as it is (fast, without
// trials) and returned instead.
struct PngOptimisers {
    Result<Bytes> (*indexed)(const PngImage& indexed) = dithered_palette_png;
    Result<Bytes> (*rgb)(const RgbaImage& image, std::stop_token stop) = smallest_png;
};

// The palette way: quantises width × height RGBA pixels to at most 256
// colours and writes them as an indexed PNG (tRNS only when some entry is not
// opaque), then optimises it. Fails with the quantiser's error as it gives it.
[[nodiscard]] Result<Bytes> encode_indexed_png(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height, const PngOptimisers& optimisers = {});

// The lossless way: the pixels without their alpha byte as an RGB PNG,
// optimised. Fails with "Failed to encode as PNG" when the image's size and
// pixel bytes do not agree.
[[nodiscard]] Result<Bytes> encode_rgb_png(const RgbaImage& image, const PngOptimisers& optimisers = {});

// Encodes a screen grab as image_compression says: exactly "palette" takes
// the palette way and falls back to the lossless way when the palette would
// stay below the minimum quality; every other value takes the lossless way.
[[nodiscard]] Result<Bytes> encode_screenshot_png(
    const RgbaImage& image, std::string_view image_compression, const PngOptimisers& optimisers = {});

} // namespace frameloft
