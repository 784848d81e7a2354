#pragma once

#include "common/rgba_image.hpp"
#include "png/png_format.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace frameloft::test {

// Pixels of a PNG as stb_image decodes it, always RGBA; nullopt when stb
// refuses the file.
std::optional<RgbaImage> stb_decode(std::span<const uint8_t> png);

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

// How far an image lies from the picture it stands for, in steps of one
// channel (R, G, B or A) of one pixel.
struct ColourError {
    int largest = 0; // of any channel of any pixel
    double mean = 0; // over every channel of every pixel
    // Of any channel between the mean colours of the same 8 × 8 block in
    // both: what the eye sees of a dithered picture.
    double largest_in_block_means = 0;
};
// nullopt when the two differ in size.
std::optional<ColourError> colour_error(const RgbaImage& image, const RgbaImage& picture);

// Expects a dithered palette image to stand for the picture: no channel of a
// pixel off by more than 32 steps, every channel within 3 on average, and the
// mean colour of every 8 × 8 block within 8 of the picture's.
void expect_close_to(const RgbaImage& image, const RgbaImage& picture);

} // namespace frameloft::test
