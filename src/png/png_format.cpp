/*
 * Derives per-image quantities from a PNG header: samples per pixel, the bit depths a colour type
 * allows, the length of a packed row and the byte distance the row filters predict from.
 */
#include "png/png_format.hpp"

namespace frameloft {

unsigned channel_count(ColourType type)
{
    switch (type) {
    case ColourType::grey:
        return 1;
    case ColourType::rgb:
        return 3;
    case ColourType::indexed:
        return 1;
    case ColourType::grey_alpha:
        return 2;
    case ColourType::rgba:
        return 4;
    }
    return 0;
}

bool bit_depth_allowed(ColourType type, uint8_t bit_depth)
{
    switch (type) {
    case ColourType::grey:
        return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16;
    case ColourType::indexed:
        return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8;
    case ColourType::rgb:
    case ColourType::grey_alpha:
    case ColourType::rgba:
        return bit_depth == 8 || bit_depth == 16;
    }
    return false;
}

uint64_t row_byte_count(const PngHeader& header)
{
    // Rounds up to whole bytes: a 10-pixel 1-bit grey row has 10 bits and takes (10 + 7) / 8 = 2
    // bytes.
    uint64_t bits = uint64_t { header.width } * channel_count(header.colour_type) * header.bit_depth;
    return (bits + 7) / 8;
}

unsigned filter_step(const PngHeader& header)
{
    unsigned bits = channel_count(header.colour_type) * header.bit_depth;
    // Below 8 bits a pixel the step is one byte; 8-bit RGB gives 3 and 16-bit RGB gives 6.
    return bits < 8 ? 1 : bits / 8;
}

} // namespace frameloft
