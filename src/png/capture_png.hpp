#pragma once

#include "common/error.hpp"
#include "png/png_format.hpp"

#include <cstdint>
#include <string_view>

namespace frameloft {

// Grabs a rectangle of the virtual screen and encodes it as image_compression
// says (see encode_screenshot_png). A failed grab is returned unchanged.
[[nodiscard]] Result<Bytes> capture_and_encode_png(
    int32_t x, int32_t y, int32_t width, int32_t height, std::string_view image_compression);

} // namespace frameloft
