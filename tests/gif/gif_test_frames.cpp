/*
 * Builds opaque RGBA test frames from arithmetic alone, so the same arguments give the same frame.
 * blank allocates zeroed pixels, and put writes one 0xRRGGBB colour with alpha 255. Each generator
 * fills every pixel through put. mix scrambles 32-bit values into the pseudo-random choices the
 * seeds select. colours_of collects the distinct RGB values of any image.
 */
#include "gif_test_frames.hpp"

#include <cmath>

namespace frameloft::testing {
namespace {

void put(RgbaImage& image, uint32_t x, uint32_t y, uint32_t rgb)
{
    // Pixels are stored row-major at 4 bytes each, with no bounds check, so x and y must lie
    // inside the image.
    uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = 255;
}

RgbaImage blank(uint32_t width, uint32_t height)
{
    // The size is computed in size_t so that width × height × 4 cannot wrap in 32 bits.
    return { width, height, std::vector<uint8_t>(size_t(width) * height * 4) };
}

uint32_t mix(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352d;
    value ^= value >> 15;
    value *= 0x846ca68b;
    return value ^ (value >> 16);
}

uint8_t clamp_byte(int value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

} // namespace

RgbaImage solid_frame(uint32_t width, uint32_t height, uint32_t rgb)
{
    RgbaImage image = blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            put(image, x, y, rgb);
    return image;
}

RgbaImage two_colour_frame(uint32_t width, uint32_t height, uint32_t ink, uint32_t paper)
{
    RgbaImage image = blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            put(image, x, y, ((x / 3 + y / 7) % 4 == 0 || (x * y) % 11 == 1) ? ink : paper);
    return image;
}

RgbaImage scattered_frame(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed)
{
    RgbaImage image = blank(width, height);
    // Every colour appears (the first `colours` pixels), then runs of random
    // lengths; an odd multiplier keeps the colours of different picks apart.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const uint32_t pick
                = i < colours ? uint32_t(i) : mix(uint32_t(i / (1 + mix(seed + y) % 9)) + seed) % colours;
            // The multiplier is odd, so multiplying modulo 2^24 maps distinct picks to distinct
            // colours. XOR with one seed mask keeps them distinct.
            put(image, x, y, ((pick * 0x010305u) ^ (mix(seed) & 0xF0F0F0)) & 0xFFFFFF);
        }
    return image;
}

RgbaImage photo_frame(uint32_t width, uint32_t height, uint32_t seed)
{
    RgbaImage image = blank(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            // The noise ranges from -10 to 10. It is added to red and green, subtracted from blue,
            // then clamped to 0..255.
            const int noise = int(mix(seed ^ uint32_t(y * width + x)) % 21) - 10;
            const int r = int(255 * fx) + noise;
            const int g = int(255 * (0.5 + 0.5 * std::sin(6.0 * fy + seed))) + noise;
            const int b = int(255 * fx * fy) - noise;
            put(image, x, y, (uint32_t(clamp_byte(r)) << 16) | (uint32_t(clamp_byte(g)) << 8) | clamp_byte(b));
        }
    return image;
}

RgbaImage screen_frame(uint32_t width, uint32_t height, uint32_t scroll)
{
    RgbaImage image = blank(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t page_y = y + scroll;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0xFFFFFF;
            // Every 240 page rows begin with a 24-row bar whose grey rises from 0x30 by 4 a row,
            // with blue fixed at 0xE0.
            if (page_y % 240 < 24) {
                const uint32_t shade = 0x30 + (page_y % 240) * 4;
                rgb = (shade << 16) | (shade << 8) | 0xE0;
            } else if (page_y % 20 < 12 && x > 40 && x < width - 40 && (x / 6 + page_y / 20) % 9 != 0) {
                // Glyph-like ink with grey edges.
                const uint32_t edge = (x % 6 == 0 || page_y % 20 == 11) ? 0x90 : (x % 6 == 5 ? 0x50 : 0x20);
                rgb = (edge << 16) | (edge << 8) | edge;
            }
            put(image, x, y, rgb);
        }
    }
    return image;
}

std::set<uint32_t> colours_of(const RgbaImage& image)
{
    std::set<uint32_t> colours;
    // i + 3 < size skips any partial pixel at the end.
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        colours.insert((uint32_t(image.pixels[i]) << 16) | (uint32_t(image.pixels[i + 1]) << 8) | image.pixels[i + 2]);
    return colours;
}

} // namespace frameloft::testing
