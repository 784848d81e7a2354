#pragma once

#include "common/rgba_image.hpp"
#include "png/png_format.hpp"
#include "support/colour_error.hpp"
#include "support/stb_png.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace frameloft::test {

struct ChunkInfo {
    std::string type;
    Bytes data;
};

// The chunk list of a PNG file (types and data), for checks of its layout.
std::vector<ChunkInfo> list_chunks(std::span<const uint8_t> png);

// The chunk of this type, or nullptr.
const ChunkInfo* find_chunk(const std::vector<ChunkInfo>& chunks, const std::string& type);

// Colour type and bit depth from IHDR.
int colour_type_of(std::span<const uint8_t> png);
int bit_depth_of(std::span<const uint8_t> png);

// Pixel generators for test images.
RgbaImage image_of(uint32_t width, uint32_t height, auto colour_at)
{
    RgbaImage image { width, height, Bytes(size_t { width } * height * 4) };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            std::array<uint8_t, 4> c = colour_at(x, y);
            std::copy(c.begin(), c.end(), image.pixels.begin() + (size_t { y } * width + x) * 4);
        }
    return image;
}

// A PNG of the pixels as they are, RGBA, written with the project's writer.
Bytes rgba_png(const RgbaImage& image);

} // namespace frameloft::test
