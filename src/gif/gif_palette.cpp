#include "gif/gif_palette.hpp"

#include <cstring>
#include <memory>
#include <optional>

namespace frameloft {
namespace {

constexpr uint32_t RGB_MASK = 0x00FFFFFF;
constexpr uint32_t USED = 0x01000000; // marks a filled slot; no pixel value has it

uint32_t pixel_at(const uint8_t* pixels, size_t i)
{
    uint32_t value;
    std::memcpy(&value, pixels + i * 4, 4);
    return value & RGB_MASK; // R, G, B in the low bytes on every target we build for
}

Rgb to_rgb(uint32_t value)
{
    return { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16) };
}

// Colour → palette index, open addressing over 2^bits slots.
template <unsigned Bits> class ColourTable {
public:
    static constexpr uint32_t SLOTS = 1u << Bits;

    // The slot of the colour: either holding it or free.
    uint32_t slot_of(uint32_t rgb) const
    {
        uint32_t slot = (rgb * 2654435761u) >> (32 - Bits);
        while (keys_[slot] != 0 && keys_[slot] != (rgb | USED))
            slot = (slot + 1) & (SLOTS - 1);
        return slot;
    }
    bool holds(uint32_t slot) const { return keys_[slot] != 0; }
    uint8_t index(uint32_t slot) const { return values_[slot]; }
    void put(uint32_t slot, uint32_t rgb, uint8_t index)
    {
        keys_[slot] = rgb | USED;
        values_[slot] = index;
        ++size_;
    }
    uint32_t size() const { return size_; }

private:
    uint32_t keys_[SLOTS] = {};
    uint8_t values_[SLOTS] = {};
    uint32_t size_ = 0;
};

// Screens repeat the pixel to their left most of the time, so runs skip the
// table.
std::optional<IndexedFrame> exact_colours(const RgbaImage& frame)
{
    const size_t count = size_t(frame.width) * frame.height;
    IndexedFrame out;
    out.indices.resize(count);
    auto table = std::make_unique<ColourTable<10>>();
    uint32_t last = ~0u;
    uint8_t last_index = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = pixel_at(frame.pixels.data(), i);
        if (rgb != last) {
            const uint32_t slot = table->slot_of(rgb);
            if (!table->holds(slot)) {
                if (out.palette.size() == 256)
                    return std::nullopt;
                table->put(slot, rgb, uint8_t(out.palette.size()));
                out.palette.push_back(to_rgb(rgb));
            }
            last = rgb;
            last_index = table->index(slot);
        }
        out.indices[i] = last_index;
    }
    return out;
}

IndexedFrame learnt_colours(const RgbaImage& frame)
{
    const size_t count = size_t(frame.width) * frame.height;
    const NeuQuant quant(frame.pixels);
    IndexedFrame out;
    out.palette.assign(quant.palette().begin(), quant.palette().end());
    out.indices.resize(count);
    // Screens hold far fewer distinct colours than pixels: remember each
    // colour's entry until the cache is three-quarters full.
    using Cache = ColourTable<16>;
    auto cache = std::make_unique<Cache>();
    uint32_t last = ~0u;
    uint8_t last_index = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = pixel_at(frame.pixels.data(), i);
        if (rgb != last) {
            const uint32_t slot = cache->slot_of(rgb);
            if (cache->holds(slot)) {
                last_index = cache->index(slot);
            } else {
                last_index = quant.index_of(to_rgb(rgb));
                if (cache->size() < Cache::SLOTS / 4 * 3)
                    cache->put(slot, rgb, last_index);
            }
            last = rgb;
        }
        out.indices[i] = last_index;
    }
    return out;
}

} // namespace

IndexedFrame index_frame(const RgbaImage& frame)
{
    if (auto exact = exact_colours(frame))
        return std::move(*exact);
    return learnt_colours(frame);
}

} // namespace frameloft
