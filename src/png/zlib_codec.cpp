/*
 * Wraps libdeflate for PNG data. ZlibCompressor makes a single zlib or raw DEFLATE stream.
 * zlib_compress_best_parts cuts one or more equal-length inputs at the same aligned offsets and
 * deflates every part of every input on the worker pool. It then joins the smallest version of
 * each part into one zlib stream, and zlib_compress_parallel is its one-input case. A joined
 * stream is a written zlib header, the chosen parts with all but the last left open by
 * append_open_part, and an Adler-32 of the chosen source bytes. zlib_decompress inflates to an
 * exactly known size.
 */
#include "png/zlib_codec.hpp"

#include "common/worker_pool.hpp"
#include "png/deflate_blocks.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace frameloft {

void ZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

// The pointer is null when libdeflate cannot allocate or rejects the level, and compress and
// deflate report that as an error.
ZlibCompressor::ZlibCompressor(int level)
    : compressor_(libdeflate_alloc_compressor(level))
{
}

Result<Bytes> ZlibCompressor::compress(std::span<const uint8_t> data)
{
    if (!compressor_)
        return Error("Out of memory for the compressor");
    // The output is sized to the library's bound and then shrunk to the actual size.
    Bytes out(libdeflate_zlib_compress_bound(compressor_.get(), data.size()));
    size_t size = libdeflate_zlib_compress(compressor_.get(), data.data(), data.size(), out.data(), out.size());
    // The bound always fits, so a zero size means the library broke its word.
    if (size == 0)
        return Error("Compression failed");
    out.resize(size);
    return out;
}

Result<Bytes> ZlibCompressor::deflate(std::span<const uint8_t> data)
{
    if (!compressor_)
        return Error("Out of memory for the compressor");
    Bytes out(libdeflate_deflate_compress_bound(compressor_.get(), data.size()));
    size_t size = libdeflate_deflate_compress(compressor_.get(), data.data(), data.size(), out.data(), out.size());
    if (size == 0)
        return Error("Compression failed");
    out.resize(size);
    return out;
}

namespace {

// Parts smaller than this gain little from a thread of their own, and each
// cut loses the matches that would reach across it (about 0.1 % of a screen
// cut into eight).
constexpr size_t min_part_size = 256 * 1024;

// Appends a raw DEFLATE stream that does not end the data: its final block
// is marked as not final and followed by an empty stored block, which leaves
// the output byte-aligned for the next part.
Result<void> append_open_part(Bytes& out, std::span<const uint8_t> part)
{
    auto bounds = find_deflate_bounds(part);
    if (!bounds)
        return Error("Compressed part cannot be joined");
    size_t end = bounds->end_bit;
    // Keeps the bits up to end_bit, rounded up to a byte: an end of 1000 bits keeps 125 bytes and
    // 1003 keeps 126.
    Bytes bytes(part.begin(), part.begin() + std::ptrdiff_t((end + 7) / 8));
    // Clears the final block's BFINAL flag, so the decoder expects more blocks after this part.
    bytes[bounds->final_block_bit / 8] &= uint8_t(~(1u << bounds->final_block_bit % 8));
    // Zeroes the padding above end_bit, so the three stored-header bits added next read as zero.
    if (end % 8)
        bytes.back() &= uint8_t((1u << end % 8) - 1);
    // With an end of 1003 bits the header fits in bits 3 to 5 of byte 126 and no byte is added;
    // with an end of 1000 bits one zero byte is added. Then LEN 0 and NLEN 0xFFFF follow.
    bytes.resize((end + 3 + 7) / 8, 0); // stored block header: not final, type 0
    bytes.insert(bytes.end(), { 0x00, 0x00, 0xFF, 0xFF });
    out.insert(out.end(), bytes.begin(), bytes.end());
    return {};
}

} // namespace

Result<Bytes> zlib_compress_best_parts(
    std::span<const std::span<const uint8_t>> candidates, size_t unit, int level, unsigned parts, std::stop_token stop)
{
    if (candidates.empty())
        return Error("Nothing to compress");
    if (stop.stop_requested())
        return Error("Compression was stopped");
    size_t size = candidates.front().size();
    // One part per 256 KiB at most: 1 MiB asked for in 8 parts gets 4, and anything under 256 KiB
    // gets 1.
    parts = unsigned(std::clamp<size_t>(size / min_part_size, 1, std::max(parts, 1u)));
    if (parts == 1 && candidates.size() == 1)
        return ZlibCompressor(level).compress(candidates.front());
    unit = std::max<size_t>(unit, 1);
    // Rounds the part size up to a multiple of unit: a size of 1000 in 3 parts of unit 64 gives
    // 334, rounded to 384.
    size_t part_size = ((size + parts - 1) / parts + unit - 1) / unit * unit;
    // Rounding can leave fewer parts than asked: 1000 bytes in 4 parts of unit 400 gives 3.
    size_t count = std::max<size_t>(1, (size + part_size - 1) / part_size);
    // Jobs are numbered part by part, with candidates inside each part, so job / candidates gives
    // the part index and job % candidates gives the candidate.
    std::vector<std::optional<Result<Bytes>>> compressed(count * candidates.size());
    run_on_workers(compressed.size(), [&](size_t job) {
        // Stop is checked only when a job starts, so parts already running finish.
        if (stop.stop_requested()) {
            compressed[job].emplace(Error("Compression was stopped"));
            return;
        }
        size_t i = job / candidates.size();
        auto part
            = candidates[job % candidates.size()].subspan(i * part_size, std::min(part_size, size - i * part_size));
        compressed[job].emplace(ZlibCompressor(level).deflate(part));
    });
    // A zlib header for DEFLATE with a 32 KiB window and the highest level flag; 0x78DA is a
    // multiple of 31, as the header check requires.
    Bytes out { 0x78, 0xDA };
    uint32_t adler = 1;
    for (size_t i = 0; i < count; ++i) {
        size_t best = i * candidates.size();
        for (size_t job = best; job < (i + 1) * candidates.size(); ++job) {
            if (!*compressed[job])
                return std::move(*compressed[job]).error();
            // On a tie the earlier candidate is kept.
            if (compressed[job]->value().size() < compressed[best]->value().size())
                best = job;
        }
        const Bytes& part = compressed[best]->value();
        auto source
            = candidates[best % candidates.size()].subspan(i * part_size, std::min(part_size, size - i * part_size));
        // The checksum runs over the chosen candidate's bytes, because those are what this part
        // inflates to.
        adler = libdeflate_adler32(adler, source.data(), source.size());
        if (i + 1 == count) {
            // Only the last part keeps its final block and its own padding.
            out.insert(out.end(), part.begin(), part.end());
        } else if (auto appended = append_open_part(out, part); !appended) {
            return std::move(appended).error();
        }
    }
    // The Adler-32 is appended most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(adler >> shift));
    return out;
}

Result<Bytes> zlib_compress_parallel(std::span<const uint8_t> data, int level, unsigned parts, std::stop_token stop)
{
    // A unit of 1 lets the parts be cut at any byte.
    const std::span<const uint8_t> candidates[] { data };
    return zlib_compress_best_parts(candidates, 1, level, parts, stop);
}

Result<Bytes> zlib_decompress(std::span<const uint8_t> stream, size_t inflated_size)
{
    struct Free {
        void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
    };
    std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return Error("Out of memory for the decompressor");
    Bytes out(inflated_size);
    // No actual-size pointer: then libdeflate reports a short stream as such.
    auto result
        = libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), out.data(), out.size(), nullptr);
    if (result == LIBDEFLATE_SHORT_OUTPUT)
        return Error("Image data is shorter than the image");
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        return Error("Image data is longer than the image");
    if (result != LIBDEFLATE_SUCCESS)
        return Error("Image data is not a valid zlib stream");
    return out;
}

uint32_t crc32(uint32_t crc, std::span<const uint8_t> bytes)
{
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

} // namespace frameloft
