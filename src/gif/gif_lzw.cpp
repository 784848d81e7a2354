#include "gif/gif_lzw.hpp"

#include <algorithm>
#include <array>
#include <memory>

namespace frameloft {
namespace {

constexpr unsigned MAX_CODE_BITS = 12;
constexpr unsigned CODE_LIMIT = 1u << MAX_CODE_BITS;

// The string table: (prefix code, next index) → code, open addressing. An
// entry packs the 20-bit key above the 12-bit code; 0 marks a free slot (no
// code below the first free code is ever stored).
class StringTable {
public:
    void clear() { std::fill(slots_.begin(), slots_.end(), 0u); }

    // The code of prefix followed by index, or 0 when there is none; `slot`
    // is where it would go.
    uint32_t find(uint32_t key, uint32_t& slot) const
    {
        slot = (key * 2654435761u) >> (32 - SLOT_BITS);
        while (true) {
            const uint32_t entry = slots_[slot];
            if (entry == 0)
                return 0;
            if ((entry >> MAX_CODE_BITS) == key)
                return entry & (CODE_LIMIT - 1);
            slot = (slot + 1) & (SLOTS - 1);
        }
    }

    void insert(uint32_t slot, uint32_t key, uint32_t code) { slots_[slot] = (key << MAX_CODE_BITS) | code; }

private:
    static constexpr unsigned SLOT_BITS = 14; // under a quarter full at most
    static constexpr uint32_t SLOTS = 1u << SLOT_BITS;
    std::array<uint32_t, SLOTS> slots_ {};
};

// Packs codes least significant bit first and cuts the bytes into sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out)
        : out_(out)
    {
    }

    void put(uint32_t code, unsigned bits)
    {
        bits_ |= uint64_t { code } << used_;
        used_ += bits;
        while (used_ >= 8) {
            byte(uint8_t(bits_));
            bits_ >>= 8;
            used_ -= 8;
        }
    }

    void finish()
    {
        if (used_ > 0)
            byte(uint8_t(bits_));
        if (block_start_ != NO_BLOCK)
            out_[block_start_] = uint8_t(block_fill_);
        out_.push_back(0);
    }

private:
    static constexpr size_t NO_BLOCK = size_t(-1);

    void byte(uint8_t value)
    {
        if (block_start_ == NO_BLOCK || block_fill_ == 255) {
            if (block_start_ != NO_BLOCK)
                out_[block_start_] = 255;
            block_start_ = out_.size();
            block_fill_ = 0;
            out_.push_back(0);
        }
        out_.push_back(value);
        ++block_fill_;
    }

    std::vector<uint8_t>& out_;
    uint64_t bits_ = 0;
    unsigned used_ = 0;
    size_t block_start_ = NO_BLOCK;
    unsigned block_fill_ = 0;
};

} // namespace

void append_gif_lzw(std::span<const uint8_t> indices, unsigned min_code_size, std::vector<uint8_t>& out)
{
    out.push_back(uint8_t(min_code_size));
    CodeWriter writer(out);
    const uint32_t clear_code = 1u << min_code_size;
    const uint32_t first_free = clear_code + 2;
    unsigned bits = min_code_size + 1;
    uint32_t next_code = first_free;
    auto table = std::make_unique<StringTable>();

    writer.put(clear_code, bits);
    if (indices.empty()) {
        writer.put(clear_code + 1, bits);
        writer.finish();
        return;
    }
    uint32_t prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint32_t index = indices[i];
        const uint32_t key = (prefix << 8) | index;
        uint32_t slot = 0;
        if (const uint32_t code = table->find(key, slot)) {
            prefix = code;
            continue;
        }
        writer.put(prefix, bits);
        if (next_code < CODE_LIMIT) {
            table->insert(slot, key, next_code++);
            // The decoder adds each code one step later, so it widens its
            // codes once the next free code no longer fits.
            if (next_code > (1u << bits))
                ++bits;
        } else {
            writer.put(clear_code, bits);
            table->clear();
            next_code = first_free;
            bits = min_code_size + 1;
        }
        prefix = index;
    }
    writer.put(prefix, bits);
    // The decoder adds an entry for this last code too before it reads the
    // end code, and may widen its codes for it.
    if (next_code < CODE_LIMIT && next_code + 1 > (1u << bits))
        ++bits;
    writer.put(clear_code + 1, bits);
    writer.finish();
}

} // namespace frameloft
