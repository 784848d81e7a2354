#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "png_test_support.hpp"

#include "png/png_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace frameloft::test {

std::optional<RgbaImage> stb_decode(std::span<const uint8_t> png)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
    if (!pixels)
        return std::nullopt;
    RgbaImage image { uint32_t(width), uint32_t(height), Bytes(pixels, pixels + size_t(width) * height * 4) };
    stbi_image_free(pixels);
    return image;
}

std::vector<ChunkInfo> list_chunks(std::span<const uint8_t> png)
{
    std::vector<ChunkInfo> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = get_u32(png, at);
        if (length > png.size() - at - 12)
            break;
        chunks.push_back({ std::string(png.begin() + at + 4, png.begin() + at + 8),
            Bytes(png.begin() + at + 8, png.begin() + at + 8 + length) });
        at += 12 + size_t { length };
    }
    return chunks;
}

const ChunkInfo* find_chunk(const std::vector<ChunkInfo>& chunks, const std::string& type)
{
    auto found = std::find_if(chunks.begin(), chunks.end(), [&](const ChunkInfo& c) { return c.type == type; });
    return found == chunks.end() ? nullptr : &*found;
}

int colour_type_of(std::span<const uint8_t> png)
{
    return png.size() > 25 ? png[25] : -1;
}

int bit_depth_of(std::span<const uint8_t> png)
{
    return png.size() > 24 ? png[24] : -1;
}

Bytes rgba_png(const RgbaImage& image)
{
    PngImage layout { { image.width, image.height, 8, ColourType::rgba }, {}, {}, image.pixels };
    auto png = write_png(layout, {});
    return png ? std::move(png).value() : Bytes {};
}

namespace {

constexpr uint32_t block_size = 8;

// The mean of one channel over the block whose top-left pixel is (left, top).
double block_mean(const RgbaImage& image, uint32_t left, uint32_t top, int channel)
{
    double sum = 0;
    uint32_t count = 0;
    for (uint32_t y = top; y < std::min(top + block_size, image.height); ++y)
        for (uint32_t x = left; x < std::min(left + block_size, image.width); ++x, ++count)
            sum += image.pixels[(size_t { y } * image.width + x) * 4 + channel];
    return sum / count;
}

} // namespace

std::optional<ColourError> colour_error(const RgbaImage& image, const RgbaImage& picture)
{
    if (image.width != picture.width || image.height != picture.height || image.pixels.size() != picture.pixels.size()
        || image.pixels.empty())
        return std::nullopt;
    ColourError error;
    double sum = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const int difference = std::abs(int(image.pixels[i]) - int(picture.pixels[i]));
        error.largest = std::max(error.largest, difference);
        sum += difference;
    }
    error.mean = sum / double(image.pixels.size());
    for (uint32_t top = 0; top < image.height; top += block_size)
        for (uint32_t left = 0; left < image.width; left += block_size)
            for (int channel = 0; channel < 4; ++channel)
                error.largest_in_block_means = std::max(error.largest_in_block_means,
                    std::abs(block_mean(image, left, top, channel) - block_mean(picture, left, top, channel)));
    return error;
}

void expect_close_to(const RgbaImage& image, const RgbaImage& picture)
{
    const auto error = colour_error(image, picture);
    ASSERT_TRUE(error) << "the image is " << image.width << " x " << image.height << ", the picture " << picture.width
                       << " x " << picture.height;
    EXPECT_LE(error->largest, 32);
    EXPECT_LE(error->mean, 3.0);
    EXPECT_LE(error->largest_in_block_means, 8.0);
}

} // namespace frameloft::test
