#include "png_test_support.hpp"

#include "png/png_writer.hpp"

#include <algorithm>

namespace frameloft::test {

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

} // namespace frameloft::test
