#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "support/stb_png.hpp"

namespace frameloft::testing {

std::optional<RgbaImage> stb_decode(std::span<const uint8_t> png)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
    if (!pixels)
        return std::nullopt;
    RgbaImage image { uint32_t(width), uint32_t(height),
        std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4) };
    stbi_image_free(pixels);
    return image;
}

} // namespace frameloft::testing
