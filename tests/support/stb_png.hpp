#pragma once

#include "common/rgba_image.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace frameloft::testing {

// Pixels of a PNG as stb_image, a decoder independent of the project's own,
// decodes it, always RGBA; nullopt when stb refuses the file.
std::optional<RgbaImage> stb_decode(std::span<const uint8_t> png);

} // namespace frameloft::testing
