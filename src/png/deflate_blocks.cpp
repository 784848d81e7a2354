#include "png/deflate_blocks.hpp"

#include <array>

namespace frameloft {
namespace {

constexpr int max_bits = 15;

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    // The next count bits, least significant first; sets failed at the end.
    unsigned take(unsigned count)
    {
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i, ++bit_) {
            if (bit_ / 8 >= bytes_.size()) {
                failed = true;
                return 0;
            }
            value |= unsigned(bytes_[bit_ / 8] >> (bit_ % 8) & 1) << i;
        }
        return value;
    }
    void align() { bit_ = (bit_ + 7) / 8 * 8; }
    void skip_bytes(size_t count) { bit_ += count * 8; }
    size_t bit() const { return bit_; }
    size_t size_bits() const { return bytes_.size() * 8; }

    bool failed = false;

private:
    std::span<const uint8_t> bytes_;
    size_t bit_ = 0;
};

// A canonical Huffman code as counts of codes per length and symbols in code order.
struct Huffman {
    std::array<uint16_t, max_bits + 1> count {};
    std::array<uint16_t, 320> symbol {};
};

bool build(Huffman& code, const uint8_t* lengths, unsigned n)
{
    code.count.fill(0);
    for (unsigned i = 0; i < n; ++i)
        ++code.count[lengths[i]];
    code.count[0] = 0;
    int left = 1;
    for (int len = 1; len <= max_bits; ++len) {
        left = left * 2 - code.count[len];
        if (left < 0)
            return false; // over-subscribed
    }
    std::array<uint16_t, max_bits + 2> offset {};
    for (int len = 1; len <= max_bits; ++len)
        offset[len + 1] = uint16_t(offset[len] + code.count[len]);
    for (unsigned i = 0; i < n; ++i)
        if (lengths[i])
            code.symbol[offset[lengths[i]]++] = uint16_t(i);
    return true;
}

int decode(BitReader& in, const Huffman& code)
{
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= max_bits; ++len) {
        value |= int(in.take(1));
        if (in.failed)
            return -1;
        int count = code.count[len];
        if (value - count < first)
            return code.symbol[index + (value - first)];
        index += count, first += count;
        first <<= 1, value <<= 1;
    }
    return -1;
}

constexpr std::array<uint8_t, 29> length_extra { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
    5, 5, 5, 5, 0 };
constexpr std::array<uint8_t, 30> distance_extra { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10,
    10, 11, 11, 12, 12, 13, 13 };

bool skip_symbols(BitReader& in, const Huffman& literals, const Huffman& distances)
{
    while (true) {
        int symbol = decode(in, literals);
        if (symbol < 0 || symbol > 285)
            return false;
        if (symbol == 256)
            return true;
        if (symbol < 256)
            continue;
        in.take(length_extra[size_t(symbol - 257)]);
        int distance = decode(in, distances);
        if (distance < 0 || distance > 29)
            return false;
        in.take(distance_extra[size_t(distance)]);
        if (in.failed)
            return false;
    }
}

bool fixed_codes(Huffman& literals, Huffman& distances)
{
    std::array<uint8_t, 288> lengths {};
    for (unsigned i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::array<uint8_t, 30> distance_lengths;
    distance_lengths.fill(5);
    return build(literals, lengths.data(), 288) && build(distances, distance_lengths.data(), 30);
}

bool dynamic_codes(BitReader& in, Huffman& literals, Huffman& distances)
{
    static constexpr uint8_t order[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    unsigned literal_count = in.take(5) + 257, distance_count = in.take(5) + 1, length_count = in.take(4) + 4;
    if (literal_count > 286 || distance_count > 30)
        return false;
    std::array<uint8_t, 320> lengths {};
    for (unsigned i = 0; i < length_count; ++i)
        lengths[order[i]] = uint8_t(in.take(3));
    Huffman length_code;
    if (in.failed || !build(length_code, lengths.data(), 19))
        return false;
    lengths.fill(0);
    for (unsigned i = 0; i < literal_count + distance_count;) {
        int symbol = decode(in, length_code);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        unsigned repeat = 0;
        uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1], repeat = 3 + in.take(2);
        } else {
            repeat = symbol == 17 ? 3 + in.take(3) : 11 + in.take(7);
        }
        if (in.failed || i + repeat > literal_count + distance_count)
            return false;
        while (repeat--)
            lengths[i++] = value;
    }
    return build(literals, lengths.data(), literal_count)
        && build(distances, lengths.data() + literal_count, distance_count);
}

} // namespace

std::optional<DeflateBounds> find_deflate_bounds(std::span<const uint8_t> stream)
{
    BitReader in(stream);
    while (true) {
        size_t header = in.bit();
        unsigned last = in.take(1), type = in.take(2);
        if (in.failed)
            return std::nullopt;
        if (type == 0) {
            in.align();
            unsigned length = in.take(16), inverse = in.take(16);
            if (in.failed || (length ^ 0xFFFF) != inverse || in.bit() + length * 8 > in.size_bits())
                return std::nullopt;
            in.skip_bytes(length);
        } else {
            Huffman literals, distances;
            bool ok
                = type == 1 ? fixed_codes(literals, distances) : type == 2 && dynamic_codes(in, literals, distances);
            if (!ok || !skip_symbols(in, literals, distances))
                return std::nullopt;
        }
        if (last)
            return DeflateBounds { header, in.bit() };
    }
}

} // namespace frameloft
