#pragma once

#include "common/rgba_image.hpp"

#include <windows.h>

#include <array>
#include <cstdint>

namespace frameloft::testing {

using Rgba = std::array<uint8_t, 4>;

inline Rgba rgba_at(const RgbaImage& image, uint32_t x, uint32_t y)
{
    const size_t at = (size_t { y } * image.width + x) * 4;
    return { image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3] };
}

// The opaque RGBA pixel that a COLORREF paints.
inline Rgba opaque(COLORREF colour)
{
    return { GetRValue(colour), GetGValue(colour), GetBValue(colour), 255 };
}

} // namespace frameloft::testing
