#pragma once

#include "common/error.hpp"
#include "png/png_filter.hpp"
#include "png/png_format.hpp"

#include <span>
#include <string_view>

namespace frameloft {

struct PngWriteOptions {
    int compression_level = 6; // libdeflate's 1 (fastest) to 12 (smallest)
    FilterStrategy filter = FilterStrategy::none;
};

// A chunk kept as it is: its four-letter type and its data.
struct PngChunk {
    std::string_view type;
    std::span<const uint8_t> data;
};

// Checks that a header, palette and alpha list make a valid PNG: size 1 to
// 2^31 - 1 pixels a side, a bit depth the colour type allows, 8 or fewer bits
// a sample, 1 to 2^depth palette entries for an indexed image and none
// otherwise, and an alpha list no longer than the palette.
[[nodiscard]] Result<void> check_png_layout(const PngImage& image);

// Writes the complete PNG file of image: signature, IHDR, the extra chunks
// (colour information that must come before PLTE), PLTE, tRNS when the alpha
// list is not empty, IDAT, IEND. Fails when the layout is invalid or the rows
// do not hold exactly height × row bytes.
[[nodiscard]] Result<Bytes> write_png(
    const PngImage& image, const PngWriteOptions& options, std::span<const PngChunk> extra_chunks = {});

// Assembles a PNG file from a checked image's layout and an IDAT stream
// compressed elsewhere.
Bytes assemble_png(
    const PngImage& image, std::span<const uint8_t> zlib_stream, std::span<const PngChunk> extra_chunks = {});

} // namespace frameloft
