#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace frameloft {

using Bytes = std::vector<uint8_t>;

inline constexpr std::array<uint8_t, 8> png_signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

enum class ColourType : uint8_t { grey = 0, rgb = 2, indexed = 3, grey_alpha = 4, rgba = 6 };

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bit_depth = 8;
    ColourType colour_type = ColourType::rgb;
};

// An image in one PNG layout: packed rows without filter bytes, and for an
// indexed image its palette (R, G, B per entry) and alpha list.
struct PngImage {
    PngHeader header;
    Bytes palette;
    Bytes transparency;
    Bytes rows;
};

// Samples a pixel has in this colour type.
unsigned channel_count(ColourType type);

// True when PNG allows this bit depth for this colour type.
bool bit_depth_allowed(ColourType type, uint8_t bit_depth);

// Bytes of one packed row, without the filter byte. The caller checks the
// header first: width, channels and depth fit 64 bits comfortably.
uint64_t row_byte_count(const PngHeader& header);

// Distance in bytes between a byte and the same byte of the pixel to its left,
// as the row filters use it (at least 1).
unsigned filter_step(const PngHeader& header);

inline void put_u32(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

inline uint32_t get_u32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t { bytes[at] } << 24 | uint32_t { bytes[at + 1] } << 16 | uint32_t { bytes[at + 2] } << 8
        | bytes[at + 3];
}

} // namespace frameloft
