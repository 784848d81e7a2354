#include "png/png_reduce.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace frameloft {
namespace {

uint32_t pack(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An open-addressed set of up to 256 RGBA colours with a slot index each.
class ColourTable {
public:
    static constexpr size_t slots = 1024;

    // The colour's slot, or nullopt when it is new and the table is full.
    std::optional<size_t> find_or_add(uint32_t colour)
    {
        size_t slot = (colour * 0x9E3779B1u) >> 22;
        while (used_[slot]) {
            if (keys_[slot] == colour) return slot;
            slot = (slot + 1) % slots;
        }
        if (count_ == 256) return std::nullopt;
        used_[slot] = true, keys_[slot] = colour, ++count_;
        return slot;
    }
    size_t find(uint32_t colour) const
    {
        size_t slot = (colour * 0x9E3779B1u) >> 22;
        while (keys_[slot] != colour || !used_[slot]) slot = (slot + 1) % slots;
        return slot;
    }
    std::vector<uint32_t> colours() const
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < slots; ++i)
            if (used_[i]) out.push_back(keys_[i]);
        return out;
    }

private:
    std::array<uint32_t, slots> keys_{};
    std::array<bool, slots> used_{};
    size_t count_ = 0;
};

struct Analysis {
    bool grey = true;
    bool opaque = true;
    std::optional<ColourTable> table; // empty when there are more than 256 colours
};

Analysis analyse(const RgbaImage& image)
{
    Analysis result;
    result.table.emplace();
    const uint8_t* p = image.pixels.data();
    size_t count = image.pixels.size() / 4;
    uint32_t last = ~pack(p);
    for (size_t i = 0; i < count; ++i, p += 4) {
        uint32_t colour = pack(p);
        if (colour == last) continue;
        last = colour;
        result.grey = result.grey && p[0] == p[1] && p[1] == p[2];
        result.opaque = result.opaque && p[3] == 255;
        if (result.table && !result.table->find_or_add(colour)) result.table.reset();
    }
    return result;
}

uint8_t smallest_depth(size_t colours)
{
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Entries that are not opaque come first, so that the alpha list can stop at
// the last of them; then by brightness, so that neighbouring indices hold
// similar colours, which helps the row filters.
std::vector<uint32_t> palette_order(std::vector<uint32_t> colours)
{
    auto key = [](uint32_t c) {
        unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
        return std::pair{a == 255, 299 * r + 587 * g + 114 * b};
    };
    std::stable_sort(colours.begin(), colours.end(), [&](uint32_t l, uint32_t r) { return key(l) < key(r); });
    return colours;
}

PngImage palette_layout(const RgbaImage& image, const ColourTable& table)
{
    std::vector<uint32_t> colours = palette_order(table.colours());
    std::array<uint8_t, ColourTable::slots> index_of{};
    PngImage out{{image.width, image.height, smallest_depth(colours.size()), ColourType::indexed}, {}, {}, {}};
    for (size_t i = 0; i < colours.size(); ++i) {
        uint32_t c = colours[i];
        index_of[table.find(c)] = uint8_t(i);
        out.palette.insert(out.palette.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        if (c >> 24 != 255) out.transparency.push_back(uint8_t(c >> 24));
    }
    unsigned depth = out.header.bit_depth;
    size_t row_bytes = size_t(row_byte_count(out.header));
    out.rows.assign(row_bytes * image.height, 0);
    const uint8_t* p = image.pixels.data();
    uint32_t last = ~pack(p);
    uint8_t last_index = 0;
    for (size_t y = 0; y < image.height; ++y) {
        uint8_t* row = out.rows.data() + y * row_bytes;
        for (size_t x = 0; x < image.width; ++x, p += 4) {
            uint32_t colour = pack(p);
            if (colour != last) last = colour, last_index = index_of[table.find(colour)];
            size_t bit = x * depth;
            row[bit / 8] |= uint8_t(last_index << (8 - depth - bit % 8));
        }
    }
    return out;
}

PngImage channel_layout(const RgbaImage& image, ColourType type)
{
    static constexpr std::array<std::array<int, 4>, 7> picks{{
        {0, -1, -1, -1}, {}, {0, 1, 2, -1}, {}, {0, 3, -1, -1}, {}, {0, 1, 2, 3}}};
    const auto& pick = picks[size_t(type)];
    unsigned channels = channel_count(type);
    PngImage out{{image.width, image.height, 8, type}, {}, {}, {}};
    out.rows.resize(image.pixels.size() / 4 * channels);
    uint8_t* target = out.rows.data();
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        for (unsigned c = 0; c < channels; ++c) *target++ = image.pixels[i + size_t(pick[c])];
    return out;
}

} // namespace

std::vector<PngImage> candidate_layouts(const RgbaImage& image)
{
    Analysis analysis = analyse(image);
    std::vector<PngImage> layouts;
    if (analysis.table) layouts.push_back(palette_layout(image, *analysis.table));
    // A palette of up to 16 entries packs pixels tighter than 8-bit grey.
    if (analysis.grey && (!analysis.table || layouts.front().header.bit_depth == 8))
        layouts.push_back(channel_layout(image, analysis.opaque ? ColourType::grey : ColourType::grey_alpha));
    if (layouts.empty()) layouts.push_back(channel_layout(image, analysis.opaque ? ColourType::rgb : ColourType::rgba));
    return layouts;
}

} // namespace frameloft
