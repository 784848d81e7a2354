#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace frameloft {

// An 8-bit RGBA image, rows top to bottom, 4 bytes a pixel in the order R, G, B, A.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Wraps bytes as an image; nullopt when they are not exactly width × height pixels.
inline std::optional<RgbaImage> make_rgba_image(uint32_t width, uint32_t height, std::vector<uint8_t> bytes)
{
    if (bytes.size() != uint64_t { width } * height * 4)
        return std::nullopt;
    return RgbaImage { width, height, std::move(bytes) };
}

} // namespace frameloft
