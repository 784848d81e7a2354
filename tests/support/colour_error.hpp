#pragma once

#include "common/rgba_image.hpp"

#include <optional>

namespace frameloft::testing {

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

} // namespace frameloft::testing
