#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"

#include <cstdint>

namespace frameloft {

// Grabs one rectangle of the virtual screen (GetCursorPos coordinates) as an
// opaque RGBA image. The size must be positive and below 2^29 pixels.
[[nodiscard]] Result<RgbaImage> capture_region(int32_t x, int32_t y, int32_t width, int32_t height);

} // namespace frameloft
