#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace frameloft {

// Appends the image data of a GIF frame: the LZW minimum code size, the
// variable-length LZW codes of the colour indices in data sub-blocks of at
// most 255 bytes, and the empty block that ends them. Every index must be
// below 2^min_code_size; min_code_size is 2 to 8.
void append_gif_lzw(std::span<const uint8_t> indices, unsigned min_code_size, std::vector<uint8_t>& out);

} // namespace frameloft
