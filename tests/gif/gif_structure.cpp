/*
 * Parses GIF bytes block by block into a GifStructure, and separately decodes one frame's LZW data
 * under strict rules, so encoder output can be checked by the format alone. A private Reader walks
 * the bytes with one position that every read advances. read_gif_structure calls has() before each
 * fixed-size read and fails with a reason on anything cut short, on an unknown block, or on bytes
 * after the trailer. Graphic control values are held as pending until the next image descriptor
 * takes them. decode_lzw_strictly rebuilds the code table as a decoder would and rejects wrong
 * widths, unknown codes, out-of-table indices, wrong pixel counts and trailing bytes.
 */
#include "gif_structure.hpp"

namespace frameloft::testing {
namespace {

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes)
        : bytes_(bytes)
    {
    }
    // Callers must check has() first, because u8, u16 and take do no bounds checks of their own.
    bool has(size_t n) const { return pos_ + n <= bytes_.size(); }
    uint8_t u8() { return bytes_[pos_++]; }
    uint16_t u16()
    {
        // Little-endian: the bytes 0x28 0x00 give 40.
        const uint16_t v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::vector<uint8_t> take(size_t n)
    {
        std::vector<uint8_t> out(bytes_.begin() + long(pos_), bytes_.begin() + long(pos_ + n));
        pos_ += n;
        return out;
    }
    // Reads data sub-blocks up to the empty one; false when they run past the end.
    bool sub_blocks(std::vector<uint8_t>* data = nullptr)
    {
        // A size byte of 0 ends the chain with true. Running out of bytes before it, or a block
        // longer than what remains, gives false. Without a data vector, the blocks are only
        // skipped.
        while (has(1)) {
            const uint8_t size = u8();
            if (size == 0)
                return true;
            if (!has(size))
                return false;
            auto block = take(size);
            if (data)
                data->insert(data->end(), block.begin(), block.end());
        }
        return false;
    }
    bool at_end() const { return pos_ == bytes_.size(); }

private:
    // Only a reference is held, so the vector must outlive the Reader.
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

} // namespace

std::optional<GifStructure> read_gif_structure(const std::vector<uint8_t>& bytes, std::string& problem)
{
    Reader in(bytes);
    GifStructure gif;
    // The 13 bytes are 6 of signature, 2 of width, 2 of height, then the packed, background and
    // aspect bytes.
    if (!in.has(13))
        return problem = "too short", std::nullopt;
    auto signature = in.take(6);
    gif.signature.assign(signature.begin(), signature.end());
    gif.width = in.u16();
    gif.height = in.u16();
    const uint8_t packed = in.u8();
    gif.background = in.u8();
    in.u8();
    if (packed & 0x80) {
        // The low three bits n give 2 << n entries of three bytes each: n = 0 gives 2 entries and
        // n = 7 gives 256.
        gif.global_table_size = size_t(2) << (packed & 7);
        if (!in.has(gif.global_table_size * 3))
            return problem = "global table cut short", std::nullopt;
        gif.global_table = in.take(gif.global_table_size * 3);
    }
    GifStructure::Frame pending;
    while (in.has(1)) {
        const uint8_t introducer = in.u8();
        if (introducer == 0x3B) {
            gif.trailer = true;
            if (!in.at_end())
                return problem = "bytes after the trailer", std::nullopt;
            return gif;
        }
        // 0x21 starts an extension, whose label picks the layout. If no label byte follows,
        // control falls through to the unknown-block error.
        if (introducer == 0x21 && in.has(1)) {
            const uint8_t label = in.u8();
            std::vector<uint8_t> data;
            if (label == 0xF9) {
                // The block size byte must be 4. The six bytes checked are that size byte, the
                // flags, two delay bytes, the transparent index (skipped) and the zero terminator.
                if (!in.has(6) || in.u8() != 4)
                    return problem = "bad graphic control extension", std::nullopt;
                const uint8_t flags = in.u8();
                pending.disposal = (flags >> 2) & 7;
                pending.transparent = flags & 1;
                pending.delay = in.u16();
                in.u8();
                if (in.u8() != 0)
                    return problem = "graphic control extension not terminated", std::nullopt;
            } else if (label == 0xFF) {
                if (!in.sub_blocks(&data))
                    return problem = "application extension cut short", std::nullopt;
                const std::string text(data.begin(), data.end());
                // The joined data is 14 bytes: the 11-byte identifier, sub-block id 1, then a
                // little-endian loop count.
                if (text.size() == 14 && text.starts_with("NETSCAPE2.0") && data[11] == 1)
                    gif.loop_count = uint16_t(data[12] | (data[13] << 8));
            } else if (!in.sub_blocks()) {
                return problem = "extension cut short", std::nullopt;
            }
            continue;
        }
        if (introducer != 0x2C || !in.has(9))
            return problem = "unknown block", std::nullopt;
        // The frame takes the last graphic control values. Clearing pending makes a frame without
        // its own extension keep disposal -1.
        GifStructure::Frame frame = pending;
        pending = {};
        frame.left = in.u16();
        frame.top = in.u16();
        frame.width = in.u16();
        frame.height = in.u16();
        const uint8_t flags = in.u8();
        frame.interlaced = flags & 0x40;
        if (flags & 0x80) {
            frame.local_table_size = size_t(2) << (flags & 7);
            if (!in.has(frame.local_table_size * 3))
                return problem = "local table cut short", std::nullopt;
            frame.local_table = in.take(frame.local_table_size * 3);
        }
        if (!in.has(1))
            return problem = "image data missing", std::nullopt;
        frame.min_code_size = in.u8();
        if (!in.sub_blocks(&frame.image_data))
            return problem = "image data cut short", std::nullopt;
        gif.frames.push_back(std::move(frame));
    }
    // Reached when the bytes run out without a 0x3B block.
    problem = "no trailer";
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> decode_lzw_strictly(
    const GifStructure::Frame& frame, size_t pixels, std::string& problem)
{
    const unsigned min_size = frame.min_code_size;
    // Codes start one bit wider than min_size. For min_size 8, clear is 256, end is 257 and the
    // first codes are 9 bits.
    if (min_size < 2 || min_size > 8)
        return problem = "bad minimum code size", std::nullopt;
    const uint32_t clear = 1u << min_size, end = clear + 1;
    const auto& data = frame.image_data;
    size_t bit = 0;
    // Codes are packed least significant bit first: bit i of a code comes from bit (bit % 8) of
    // byte bit / 8. The lambda returns nullopt when fewer than width bits remain.
    const auto read = [&](unsigned width) -> std::optional<uint32_t> {
        if (bit + width > data.size() * 8)
            return std::nullopt;
        uint32_t code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit)
            code |= uint32_t((data[bit / 8] >> (bit % 8)) & 1) << i;
        return code;
    };
    std::vector<std::vector<uint8_t>> table;
    const auto reset = [&] {
        // The entries for clear and end stay empty, and the first added code is end + 1.
        table.assign(end + 1, {});
        for (uint32_t i = 0; i < clear; ++i)
            table[i] = { uint8_t(i) };
    };
    reset();
    unsigned width = min_size + 1;
    constexpr uint32_t NONE = ~0u;
    uint32_t previous = NONE; // the code before, none right after a clear
    std::vector<uint8_t> out;
    while (true) {
        const auto code = read(width);
        if (!code)
            return problem = "no end code", std::nullopt;
        if (*code == clear) {
            reset();
            width = min_size + 1;
            previous = NONE;
            continue;
        }
        if (*code == end)
            break;
        std::vector<uint8_t> entry;
        // Only codes with a real entry are taken directly. Clear and end never reach this point.
        if (*code < table.size() && (*code < clear || *code > end)) {
            entry = table[*code];
        } else if (*code == table.size() && previous != NONE) {
            entry = table[previous];
            entry.push_back(entry.front());
        } else {
            return problem = "code " + std::to_string(*code) + " not in the table", std::nullopt;
        }
        // Right after a clear there is no previous code, so nothing is added. The table never
        // grows past 4096 entries.
        if (previous != NONE && table.size() < 4096) {
            std::vector<uint8_t> added = table[previous];
            added.push_back(entry.front());
            table.push_back(std::move(added));
            // With min_size 2, width 3 becomes 4 once the table holds 8 entries. Growth stops at
            // 12 bits.
            if (table.size() == (1u << width) && width < 12)
                ++width;
        }
        // Only the local table is checked, so a frame without one fails on its first index.
        for (uint8_t index : entry)
            if (size_t(index) * 3 >= frame.local_table.size())
                return problem = "index beyond the colour table", std::nullopt;
        out.insert(out.end(), entry.begin(), entry.end());
        previous = *code;
    }
    if (out.size() != pixels)
        return problem = std::to_string(out.size()) + " indices for " + std::to_string(pixels) + " pixels",
               std::nullopt;
    // The end code may leave the last byte partly used, but no whole byte may follow it: after 20
    // bits, there must be exactly 3 bytes.
    if ((bit + 7) / 8 != data.size())
        return problem = "bytes after the end code", std::nullopt;
    return out;
}

} // namespace frameloft::testing
