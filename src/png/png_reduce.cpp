/*
 * Finds the compact PNG layouts that can hold an image's pixels exactly. A single pass records
 * whether all pixels are grey and opaque, and it collects up to 256 distinct colours in a hash
 * table. From that, layouts_of builds a palette at the smallest depth, 8-bit grey or grey-alpha,
 * or 8-bit RGB or RGBA. RgbaPixels lets an RGBA image and an 8-bit indexed image go through the
 * same analysis.
 */
#include "png/png_reduce.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace frameloft {
namespace {

// Red is the low byte and alpha the top one, so elsewhere in this file c >> 24 is alpha and
// uint8_t(c) is red.
uint32_t pack(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

// An open-addressed set of up to 256 RGBA colours with a slot index each.
class ColourTable {
public:
    // 1024 slots for at most 256 colours keep the table at most a quarter full, so linear probing
    // always reaches a free slot.
    static constexpr size_t slots = 1024;

    // The colour's slot, or nullopt when it is new and the table is full.
    std::optional<size_t> find_or_add(uint32_t colour)
    {
        // Multiplicative hashing in 32 bits: the product wraps, and shifting right by 22 keeps its
        // top 10 bits, a slot from 0 to 1023.
        size_t slot = (colour * 0x9E3779B1u) >> 22;
        while (used_[slot]) {
            if (keys_[slot] == colour)
                return slot;
            slot = (slot + 1) % slots;
        }
        // Checked after the probe, so a colour already present is still found when 256 are stored.
        if (count_ == 256)
            return std::nullopt;
        used_[slot] = true, keys_[slot] = colour, ++count_;
        return slot;
    }
    // Only for a colour already added: the probe has no exit other than reaching its slot.
    size_t find(uint32_t colour) const
    {
        size_t slot = (colour * 0x9E3779B1u) >> 22;
        while (keys_[slot] != colour || !used_[slot])
            slot = (slot + 1) % slots;
        return slot;
    }
    // In slot order, which has nothing to do with the order of first appearance; palette_layout
    // sorts them.
    std::vector<uint32_t> colours() const
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < slots; ++i)
            if (used_[i])
                out.push_back(keys_[i]);
        return out;
    }

private:
    std::array<uint32_t, slots> keys_ {};
    std::array<bool, slots> used_ {};
    size_t count_ = 0;
};

// grey and opaque stay meaningful after the table is dropped.
struct Analysis {
    bool grey = true;
    bool opaque = true;
    std::optional<ColourTable> table; // empty when there are more than 256 colours
};

// The pixels of an image as RGBA quadruples, whether they are held as such or
// as indices into a palette: the layouts are found the same way for both.
class RgbaPixels {
public:
    explicit RgbaPixels(const RgbaImage& image)
        : width_(image.width)
        , height_(image.height)
        , pixels_(image.pixels.data())
    {
    }
    // An 8-bit indexed image whose indices all lie inside its palette.
    explicit RgbaPixels(const PngImage& indexed, const std::array<uint8_t, 256 * 4>& entries)
        : width_(indexed.header.width)
        , height_(indexed.header.height)
        , indices_(indexed.rows.data())
        , entries_(entries.data())
    {
    }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    size_t count() const { return size_t { width_ } * height_; }
    // A pointer to four bytes R, G, B, A: into the image for RGBA input, or into the caller's
    // entry table for indexed input, which must outlive this object.
    const uint8_t* operator[](size_t i) const
    {
        return indices_ ? entries_ + size_t { indices_[i] } * 4 : pixels_ + i * 4;
    }

private:
    uint32_t width_;
    uint32_t height_;
    const uint8_t* pixels_ = nullptr;
    const uint8_t* indices_ = nullptr;
    const uint8_t* entries_ = nullptr;
};

Analysis analyse(const RgbaPixels& pixels)
{
    Analysis result;
    result.table.emplace();
    // Starting from the complement of the first colour makes the first pixel differ from last, so
    // it is always counted; at least one pixel is needed.
    uint32_t last = ~pack(pixels[0]);
    for (size_t i = 0; i < pixels.count(); ++i) {
        const uint8_t* p = pixels[i];
        uint32_t colour = pack(p);
        // A run of one colour is looked up once; repeating a colour cannot change grey, opaque or
        // the table.
        if (colour == last)
            continue;
        last = colour;
        result.grey = result.grey && p[0] == p[1] && p[1] == p[2];
        result.opaque = result.opaque && p[3] == 255;
        // A 257th distinct colour finds the table full, and the table is dropped for good.
        if (result.table && !result.table->find_or_add(colour))
            result.table.reset();
    }
    return result;
}

uint8_t smallest_depth(size_t colours)
{
    // 3 colours need 2 bits, 5 need 4 and 17 need 8.
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Entries that are not opaque come first, so that the alpha list can stop at
// the last of them; then by brightness, so that neighbouring indices hold
// similar colours, which helps the row filters.
std::vector<uint32_t> palette_order(std::vector<uint32_t> colours)
{
    auto key = [](uint32_t c) {
        unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
        // false sorts before true, so translucent entries lead. Within each group the Rec. 601
        // luma weights sort the entries from dark to light, and stable_sort keeps slot order on
        // ties.
        return std::pair { a == 255, 299 * r + 587 * g + 114 * b };
    };
    std::stable_sort(colours.begin(), colours.end(), [&](uint32_t l, uint32_t r) { return key(l) < key(r); });
    return colours;
}

PngImage palette_layout(const RgbaPixels& pixels, const ColourTable& table)
{
    std::vector<uint32_t> colours = palette_order(table.colours());
    // Indexed by table slot, because find returns a slot rather than a palette position.
    std::array<uint8_t, ColourTable::slots> index_of {};
    PngImage out { { pixels.width(), pixels.height(), smallest_depth(colours.size()), ColourType::indexed }, {}, {},
        {} };
    for (size_t i = 0; i < colours.size(); ++i) {
        uint32_t c = colours[i];
        index_of[table.find(c)] = uint8_t(i);
        out.palette.insert(out.palette.end(), { uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16) });
        // Because translucent colours come first, the alpha list covers exactly the leading
        // entries: with two translucent colours it holds indices 0 and 1.
        if (c >> 24 != 255)
            out.transparency.push_back(uint8_t(c >> 24));
    }
    unsigned depth = out.header.bit_depth;
    size_t row_bytes = size_t(row_byte_count(out.header));
    // Zeroed because indices are ORed into place.
    out.rows.assign(row_bytes * pixels.height(), 0);
    uint32_t last = ~pack(pixels[0]);
    uint8_t last_index = 0;
    size_t i = 0;
    for (size_t y = 0; y < pixels.height(); ++y) {
        uint8_t* row = out.rows.data() + y * row_bytes;
        for (size_t x = 0; x < pixels.width(); ++x, ++i) {
            uint32_t colour = pack(pixels[i]);
            if (colour != last)
                last = colour, last_index = index_of[table.find(colour)];
            size_t bit = x * depth;
            // Depth 2, x = 5: byte 1, shifted left by 4; at depth 8 the shift is 0 and the index
            // fills the byte.
            row[bit / 8] |= uint8_t(last_index << (8 - depth - bit % 8));
        }
    }
    return out;
}

PngImage channel_layout(const RgbaPixels& pixels, ColourType type)
{
    // Indexed by colour type value, so slots 1, 3 and 5 are placeholders. Each entry says which
    // RGBA byte feeds each channel, grey taking red since R = G = B; a -1 lies past the channel
    // count and is never read.
    static constexpr std::array<std::array<int, 4>, 7> picks { { { 0, -1, -1, -1 }, {}, { 0, 1, 2, -1 }, {},
        { 0, 3, -1, -1 }, {}, { 0, 1, 2, 3 } } };
    const auto& pick = picks[size_t(type)];
    unsigned channels = channel_count(type);
    PngImage out { { pixels.width(), pixels.height(), 8, type }, {}, {}, {} };
    out.rows.resize(pixels.count() * channels);
    uint8_t* target = out.rows.data();
    for (size_t i = 0; i < pixels.count(); ++i)
        for (unsigned c = 0; c < channels; ++c)
            *target++ = pixels[i][pick[c]];
    return out;
}

std::vector<PngImage> layouts_of(const RgbaPixels& image)
{
    Analysis analysis = analyse(image);
    std::vector<PngImage> layouts;
    // Possible results: a palette only; a palette plus grey when the palette needs 8 bits and the
    // pixels are grey; grey only; or RGB or RGBA.
    if (analysis.table)
        layouts.push_back(palette_layout(image, *analysis.table));
    // A palette of up to 16 entries packs pixels tighter than 8-bit grey.
    if (analysis.grey && (!analysis.table || layouts.front().header.bit_depth == 8))
        layouts.push_back(channel_layout(image, analysis.opaque ? ColourType::grey : ColourType::grey_alpha));
    // Reached only with more than 256 colours that are not all grey.
    if (layouts.empty())
        layouts.push_back(channel_layout(image, analysis.opaque ? ColourType::rgb : ColourType::rgba));
    return layouts;
}

} // namespace

std::vector<PngImage> candidate_layouts(const RgbaImage& image)
{
    return layouts_of(RgbaPixels(image));
}

std::vector<PngImage> candidate_layouts(const PngImage& indexed)
{
    // Palette entries expanded to RGBA, with entries past the tRNS list opaque.
    std::array<uint8_t, 256 * 4> entries {};
    size_t count = indexed.palette.size() / 3;
    for (size_t i = 0; i < count; ++i) {
        std::copy_n(&indexed.palette[i * 3], 3, &entries[i * 4]);
        entries[i * 4 + 3] = i < indexed.transparency.size() ? indexed.transparency[i] : 255;
    }
    bool in_palette
        = std::all_of(indexed.rows.begin(), indexed.rows.end(), [&](uint8_t index) { return index < count; });
    // An invalid indexed image yields an empty list rather than an error; smallest_of_layouts then
    // fails with its own message.
    if (indexed.header.width == 0 || indexed.header.height == 0 || indexed.header.bit_depth != 8 || count == 0
        || count > 256 || !in_palette || indexed.rows.size() != size_t { indexed.header.width } * indexed.header.height)
        return {};
    return layouts_of(RgbaPixels(indexed, entries));
}

} // namespace frameloft
