/*
 * Compares two RGBA images value by value, giving the largest and the mean absolute difference. It
 * also gives the largest gap between per-channel means over 8 × 8 blocks. expect_close_to turns
 * these figures into test expectations.
 */
#include "support/colour_error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace frameloft::testing {

namespace {

constexpr uint32_t block_size = 8;

// The mean of one channel over the block whose top-left pixel is (left, top).
double block_mean(const RgbaImage& image, uint32_t left, uint32_t top, int channel)
{
    double sum = 0;
    uint32_t count = 0;
    // Blocks at the right or bottom edge are clipped: for a width of 10, the second column of
    // blocks covers x 8 and 9 only.
    for (uint32_t y = top; y < std::min(top + block_size, image.height); ++y)
        for (uint32_t x = left; x < std::min(left + block_size, image.width); ++x, ++count)
            sum += image.pixels[(size_t { y } * image.width + x) * 4 + channel];
    // count is never zero, because the caller passes left and top below the image's size.
    return sum / count;
}

} // namespace

std::optional<ColourError> colour_error(const RgbaImage& image, const RgbaImage& picture)
{
    // Empty images are refused, which keeps the mean below from dividing by zero.
    if (image.width != picture.width || image.height != picture.height || image.pixels.size() != picture.pixels.size()
        || image.pixels.empty())
        return std::nullopt;
    ColourError error;
    double sum = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Widened to int so the subtraction can go negative before abs: 190 against 200 gives 10.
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

} // namespace frameloft::testing
