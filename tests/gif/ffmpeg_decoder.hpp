#pragma once

#include "common/rgba_image.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// A GIF as the real ffmpeg.exe decodes it.
struct DecodedGif {
    std::vector<RgbaImage> frames;
    std::vector<int64_t> pts; // presentation times in hundredths of a second
};

// Decodes with ffmpeg.exe (bounded wait): every frame as RGBA of the given
// size and its time stamp. nullopt with the reason in `problem` on failure.
std::optional<DecodedGif> decode_with_ffmpeg(
    const std::vector<uint8_t>& gif, uint32_t width, uint32_t height, std::string& problem);

} // namespace frameloft::testing
