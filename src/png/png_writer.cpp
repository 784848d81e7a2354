/*
 * Turns a PngImage into the bytes of a PNG file. check_png_layout validates the header, palette
 * and alpha list. write_png then checks the row byte count, filters the rows, compresses them into
 * one zlib stream and hands that stream to assemble_png, which lays out the chunks. assemble_png
 * can also take a stream compressed elsewhere; callers that use it directly must check the layout
 * themselves. Every chunk goes through append_chunk, which writes the length, type, data and CRC
 * in that order.
 */
#include "png/png_writer.hpp"

#include "png/zlib_codec.hpp"

#include <algorithm>
#include <string>

namespace frameloft {
namespace {

// This is the largest side PNG allows, 2^31 - 1 pixels.
constexpr uint32_t max_side = 0x7FFFFFFF;
// IDAT is split so that no chunk comes near the 2^31 - 1 byte limit.
constexpr size_t max_idat_chunk = size_t { 1 } << 30;

// The CRC covers the type and data but not the length, so it is computed over out from type_at
// onward, after both have been appended.
void append_chunk(Bytes& out, std::string_view type, std::span<const uint8_t> data)
{
    put_u32(out, uint32_t(data.size()));
    size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = crc32(0, std::span<const uint8_t>(out).subspan(type_at));
    put_u32(out, crc);
}

Bytes ihdr_data(const PngHeader& header)
{
    Bytes data;
    put_u32(data, header.width);
    put_u32(data, header.height);
    data.push_back(header.bit_depth);
    data.push_back(uint8_t(header.colour_type));
    data.insert(data.end(), { 0, 0, 0 }); // deflate, adaptive filtering, no interlace
    return data;
}

} // namespace

Result<void> check_png_layout(const PngImage& image)
{
    const PngHeader& header = image.header;
    if (header.width == 0 || header.height == 0 || header.width > max_side || header.height > max_side)
        return Error("Image size " + std::to_string(header.width) + " x " + std::to_string(header.height)
            + " is outside 1 to 2147483647 pixels a side");
    // A 16-bit depth is rejected here even for colour types that allow it.
    if (!bit_depth_allowed(header.colour_type, header.bit_depth) || header.bit_depth > 8)
        return Error("Bit depth " + std::to_string(header.bit_depth) + " is not supported for colour type "
            + std::to_string(int(header.colour_type)));
    // The number of entries is the palette length in RGB triples; for a 4-bit indexed image, 1 to
    // 16 entries pass.
    size_t entries = image.palette.size() / 3;
    bool indexed = header.colour_type == ColourType::indexed;
    if (image.palette.size() % 3 != 0 || (indexed && (entries == 0 || entries > (size_t { 1 } << header.bit_depth)))
        || (!indexed && !image.palette.empty()))
        return Error("Palette of " + std::to_string(entries) + " entries does not fit the image");
    if (!indexed && !image.transparency.empty())
        return Error("Only indexed images carry an alpha list");
    // For a non-indexed image entries is 0 and the list was already required to be empty, so this
    // bites only for indexed images.
    if (image.transparency.size() > entries)
        return Error("Alpha list is longer than the palette");
    return {};
}

Result<Bytes> write_png(const PngImage& image, const PngWriteOptions& options, std::span<const PngChunk> extra_chunks)
{
    if (auto layout = check_png_layout(image); !layout)
        return std::move(layout).error();
    uint64_t row_bytes = row_byte_count(image.header);
    // Dividing rather than multiplying keeps the check free of overflow: a row_bytes of 30 with a
    // height of 10 needs exactly 300 bytes, and 299 or 301 fail.
    if (image.rows.size() / row_bytes != image.header.height || image.rows.size() % row_bytes != 0)
        return Error("Image data holds " + std::to_string(image.rows.size()) + " bytes, expected "
            + std::to_string(row_bytes * image.header.height));
    Bytes filtered = filter_rows(image.rows, row_bytes, image.header.height, filter_step(image.header), options.filter);
    auto stream = ZlibCompressor(options.compression_level).compress(filtered);
    if (!stream)
        return std::move(stream).error();
    return assemble_png(image, *stream, extra_chunks);
}

Bytes assemble_png(const PngImage& image, std::span<const uint8_t> zlib_stream, std::span<const PngChunk> extra_chunks)
{
    Bytes out(png_signature.begin(), png_signature.end());
    // The 128 bytes cover the signature, the chunk headers and CRCs, IHDR and IEND.
    out.reserve(zlib_stream.size() + image.palette.size() + image.transparency.size() + 128);
    append_chunk(out, "IHDR", ihdr_data(image.header));
    // Extra chunks go between IHDR and PLTE, because some colour chunks must come before PLTE, and
    // PLTE and tRNS must come before IDAT.
    for (const PngChunk& chunk : extra_chunks)
        append_chunk(out, chunk.type, chunk.data);
    if (!image.palette.empty())
        append_chunk(out, "PLTE", image.palette);
    if (!image.transparency.empty())
        append_chunk(out, "tRNS", image.transparency);
    // A stream of 2^31 bytes becomes two IDAT chunks of 2^30 bytes each; an empty stream gives no
    // IDAT at all.
    for (size_t at = 0; at < zlib_stream.size(); at += max_idat_chunk)
        append_chunk(out, "IDAT", zlib_stream.subspan(at, std::min(max_idat_chunk, zlib_stream.size() - at)));
    append_chunk(out, "IEND", {});
    return out;
}

} // namespace frameloft
