/*
 * Decodes a PNG file into RGBA pixels in three stages. First the chunks are walked and CRC-checked
 * into a RawPng. Then the joined IDAT data is inflated and unfiltered into packed rows. Last, each
 * row is expanded to four bytes a pixel. IHDR must come before every other chunk, and IEND ends
 * the walk. Colour chunks are kept byte for byte for the caller, unknown ancillary chunks are
 * skipped and unknown critical ones are refused.
 */
#include "png/png_reader.hpp"

#include "png/png_filter.hpp"
#include "png/zlib_codec.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace frameloft {
namespace {

// Decoded images are held as RGBA in memory; larger ones are refused rather
// than trusted to a header's word.
constexpr uint64_t max_pixels = uint64_t { 1 } << 28;

// Views into the file buffer, valid only while read_png's input lives; type is the 4 bytes after
// the length field.
struct Chunk {
    std::string_view type;
    std::span<const uint8_t> data;
};

// header stays empty until IHDR is read, and take_chunk refuses any other chunk before that. A
// later PLTE or tRNS replaces an earlier one, while IDAT data is appended in file order.
struct RawPng {
    std::optional<PngHeader> header;
    Bytes palette;
    Bytes transparency;
    Bytes idat;
    std::vector<ColourChunk> colour_chunks;
};

bool is_colour_chunk(std::string_view type)
{
    return type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "iCCP" || type == "cICP";
}

Result<PngHeader> parse_ihdr(std::span<const uint8_t> data)
{
    // IHDR holds big-endian 32-bit width and height, then bit depth, colour type, compression,
    // filter and interlace bytes: 13 bytes in all.
    if (data.size() != 13)
        return Error("IHDR has the wrong size");
    // An unknown colour type byte still converts here; bit_depth_allowed rejects it because its
    // switch matches none of the five types and falls through to false.
    PngHeader header { get_u32(data, 0), get_u32(data, 4), data[8], ColourType(data[9]) };
    if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF)
        return Error("Image size is invalid");
    if (!bit_depth_allowed(header.colour_type, header.bit_depth))
        return Error("Colour type or bit depth is invalid");
    if (header.bit_depth > 8)
        return Error("16-bit images are not supported");
    if (data[10] != 0 || data[11] != 0)
        return Error("Unknown compression or filter method");
    if (data[12] != 0)
        return Error("Interlaced images are not supported");
    // The product is taken in 64 bits, so two sides near 2^31 cannot wrap; the 2^28-pixel cap
    // keeps the RGBA buffer at 1 GiB or less.
    if (uint64_t { header.width } * header.height > max_pixels)
        return Error("Image is too large");
    return header;
}

Result<void> take_chunk(RawPng& png, const Chunk& chunk)
{
    if (chunk.type == "IHDR") {
        if (png.header)
            return Error("Second IHDR");
        auto header = parse_ihdr(chunk.data);
        if (!header)
            return std::move(header).error();
        png.header = *header;
        return {};
    }
    if (!png.header)
        return Error("IHDR is not the first chunk");
    if (chunk.type == "PLTE") {
        // At most 256 entries of three bytes each.
        if (chunk.data.empty() || chunk.data.size() % 3 != 0 || chunk.data.size() > 768)
            return Error("PLTE has the wrong size");
        png.palette.assign(chunk.data.begin(), chunk.data.end());
    } else if (chunk.type == "tRNS") {
        // Stored unchecked; expand_row reads it as per-entry alphas for indexed images and as a
        // 16-bit colour key for grey and RGB.
        png.transparency.assign(chunk.data.begin(), chunk.data.end());
    } else if (chunk.type == "IDAT") {
        // Consecutive IDAT chunks make up one zlib stream, so their data is joined before
        // inflating.
        png.idat.insert(png.idat.end(), chunk.data.begin(), chunk.data.end());
    } else if (is_colour_chunk(chunk.type)) {
        png.colour_chunks.push_back({ std::string(chunk.type), Bytes(chunk.data.begin(), chunk.data.end()) });
    } else if ((chunk.type[0] & 0x20) == 0) {
        return Error("Unknown critical chunk " + std::string(chunk.type));
    }
    return {};
}

Result<RawPng> parse_chunks(std::span<const uint8_t> file)
{
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: 12 bytes plus the
    // length.
    if (file.size() < png_signature.size() || !std::equal(png_signature.begin(), png_signature.end(), file.begin()))
        return Error("Not a PNG file");
    RawPng png;
    size_t at = png_signature.size();
    while (true) {
        // Comparing the bytes left rather than adding to at keeps the arithmetic within
        // file.size(), which at never passes.
        if (file.size() - at < 12)
            return Error("PNG file is truncated");
        uint32_t length = get_u32(file, at);
        // Data and CRC must fit in what remains: with 20 bytes left, a length of 9 needs 21 bytes
        // and fails, since 9 > 20 - 12.
        if (length > file.size() - at - 12)
            return Error("PNG file is truncated");
        auto type_and_data = file.subspan(at + 4, 4 + size_t { length });
        // The CRC covers the type and data but not the length field.
        if (crc32(0, type_and_data) != get_u32(file, at + 8 + length))
            return Error("Chunk CRC mismatch");
        std::string_view type(reinterpret_cast<const char*>(type_and_data.data()), 4);
        // Bytes after IEND are never looked at; a file without IEND fails as truncated once its
        // bytes run out.
        if (type == "IEND")
            break;
        if (auto taken = take_chunk(png, { type, type_and_data.subspan(4) }); !taken)
            return std::move(taken).error();
        at += 12 + size_t { length };
    }
    if (!png.header)
        return Error("IHDR is missing");
    if (png.header->colour_type == ColourType::indexed && png.palette.empty())
        return Error("PLTE is missing");
    return png;
}

// The sample at index i of a packed row, for depths of 1 to 8 bits.
unsigned sample_at(const uint8_t* row, size_t i, unsigned depth)
{
    if (depth == 8)
        return row[i];
    size_t bit = i * depth;
    unsigned shift = 8 - depth - unsigned(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << depth) - 1);
}

// The common 8-bit layouts without transparency lists, expanded directly.
bool expand_row_fast(const RawPng& png, const uint8_t* row, uint8_t* out)
{
    const PngHeader& header = *png.header;
    if (header.bit_depth != 8)
        return false;
    size_t width = header.width;
    switch (header.colour_type) {
    case ColourType::rgb:
        if (!png.transparency.empty())
            return false;
        for (size_t x = 0; x < width; ++x, row += 3, out += 4)
            out[0] = row[0], out[1] = row[1], out[2] = row[2], out[3] = 255;
        return true;
    case ColourType::rgba:
        std::memcpy(out, row, width * 4);
        return true;
    case ColourType::indexed: {
        // The table is rebuilt for each row; entries past the palette stay zero but are never
        // copied, because of the range check below.
        std::array<uint8_t, 256 * 4> table {};
        size_t entries = png.palette.size() / 3;
        for (size_t i = 0; i < entries; ++i) {
            std::memcpy(&table[i * 4], &png.palette[i * 3], 3);
            table[i * 4 + 3] = i < png.transparency.size() ? png.transparency[i] : 255;
        }
        for (size_t x = 0; x < width; ++x, out += 4) {
            // Whatever this row has already written is overwritten when the general path redoes
            // the row.
            if (row[x] >= entries)
                return false; // the slow path reports it
            std::memcpy(out, &table[size_t { row[x] } * 4], 4);
        }
        return true;
    }
    default:
        return false;
    }
}

Result<void> expand_row(const RawPng& png, const uint8_t* row, uint8_t* out)
{
    if (expand_row_fast(png, row, out))
        return {};
    const PngHeader& header = *png.header;
    unsigned depth = header.bit_depth;
    // Scales a sample to 0..255: depth 1 gives 255, 2 gives 85, 4 gives 17 and 8 gives 1, so a
    // 2-bit sample of 2 becomes 170. Indexed rows do not use it.
    unsigned scale = 255 / ((1u << depth) - 1);
    const Bytes& trns = png.transparency;
    unsigned channels = channel_count(header.colour_type);
    for (size_t x = 0; x < header.width; ++x, out += 4) {
        unsigned s[4];
        for (unsigned c = 0; c < channels; ++c)
            s[c] = sample_at(row, x * channels + c, depth);
        switch (header.colour_type) {
        case ColourType::grey:
            out[0] = out[1] = out[2] = uint8_t(s[0] * scale);
            // The key is compared with the raw sample before scaling, since the tRNS value is
            // stored at the image's own depth.
            out[3] = trns.size() >= 2 && (trns[0] << 8 | trns[1]) == int(s[0]) ? 0 : 255;
            break;
        case ColourType::rgb:
            out[0] = uint8_t(s[0]), out[1] = uint8_t(s[1]), out[2] = uint8_t(s[2]);
            out[3] = trns.size() >= 6 && (trns[0] << 8 | trns[1]) == int(s[0]) && (trns[2] << 8 | trns[3]) == int(s[1])
                    && (trns[4] << 8 | trns[5]) == int(s[2])
                ? 0
                : 255;
            break;
        case ColourType::indexed:
            // A 4-entry palette holds 12 bytes, so index 4 gives 12 and fails.
            if (s[0] * 3 >= png.palette.size())
                return Error("Palette index out of range");
            std::memcpy(out, &png.palette[s[0] * 3], 3);
            // Entries past the end of tRNS are opaque.
            out[3] = s[0] < trns.size() ? trns[s[0]] : 255;
            break;
        case ColourType::grey_alpha:
            out[0] = out[1] = out[2] = uint8_t(s[0]);
            out[3] = uint8_t(s[1]);
            break;
        case ColourType::rgba:
            for (unsigned c = 0; c < 4; ++c)
                out[c] = uint8_t(s[c]);
            break;
        }
    }
    return {};
}

} // namespace

// Every chunk is parsed and CRC-checked before any pixel work, so a damaged file fails before
// decompression.
Result<DecodedPng> read_png(std::span<const uint8_t> file)
{
    auto png = parse_chunks(file);
    if (!png)
        return std::move(png).error();
    const PngHeader& header = *png->header;
    size_t row_bytes = size_t(row_byte_count(header));
    // Each filtered row carries one filter-type byte before its data: width 3 RGB gives 9 + 1 = 10
    // bytes a row.
    auto filtered = zlib_decompress(png->idat, (row_bytes + 1) * header.height);
    if (!filtered)
        return std::move(filtered).error();
    Bytes rows;
    if (!unfilter_rows(*filtered, row_bytes, header.height, filter_step(header), rows))
        return Error("Unknown row filter type");
    // The output buffer is sized from the header as width × height × 4, and each expanded row
    // fills width × 4 bytes of it.
    DecodedPng decoded { header, { header.width, header.height, Bytes(size_t { header.width } * header.height * 4) },
        std::move(png->colour_chunks) };
    for (size_t y = 0; y < header.height; ++y) {
        auto expanded
            = expand_row(*png, rows.data() + y * row_bytes, decoded.image.pixels.data() + y * header.width * 4);
        if (!expanded)
            return std::move(expanded).error();
    }
    return decoded;
}

} // namespace frameloft
