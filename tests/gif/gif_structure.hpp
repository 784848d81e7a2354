#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// The blocks of a GIF file as the format lays them out (no pixel decoding).
struct GifStructure {
    struct Frame {
        int disposal = -1;
        bool transparent = false;
        uint16_t delay = 0; // hundredths of a second
        uint16_t left = 0, top = 0, width = 0, height = 0;
        size_t local_table_size = 0; // 0: none
        bool interlaced = false;
        std::vector<uint8_t> local_table; // R, G, B
        uint8_t min_code_size = 0;
        std::vector<uint8_t> image_data; // the LZW codes, sub-blocks joined
    };
    std::string signature;
    uint16_t width = 0, height = 0;
    size_t global_table_size = 0;
    uint8_t background = 0;
    std::vector<uint8_t> global_table;
    std::optional<uint16_t> loop_count; // from NETSCAPE2.0
    std::vector<Frame> frames;
    bool trailer = false;
};

// nullopt with a reason in `problem` when the bytes break the layout.
std::optional<GifStructure> read_gif_structure(const std::vector<uint8_t>& bytes, std::string& problem);

// Decodes a frame's LZW codes strictly: every code of the width the decoder
// expects at that point, the end code after exactly `pixels` indices and no
// whole byte after it. nullopt with a reason in `problem` otherwise.
std::optional<std::vector<uint8_t>> decode_lzw_strictly(
    const GifStructure::Frame& frame, size_t pixels, std::string& problem);

} // namespace frameloft::testing
