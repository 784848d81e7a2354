#pragma once

#include <cstdint>
#include <span>

namespace frameloft {

// GDI's B, G, R, x pixels become R, G, B, 255 in place.
void bgra_to_opaque_rgba(std::span<uint8_t> pixels);

// Width × height × 4 when it stays below 2^31, the largest buffer GDI's
// 32-bit size arithmetic can describe; 0 for a non-positive or too large size.
[[nodiscard]] uint32_t frame_byte_count(int32_t width, int32_t height);

} // namespace frameloft
