#pragma once

#include "common/error.hpp"
#include "png/png_format.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <stop_token>

struct libdeflate_compressor;

namespace frameloft {

// One libdeflate compressor at a fixed level (1 fastest to 12 smallest). Not
// shared between threads: each thread makes its own.
class ZlibCompressor {
public:
    explicit ZlibCompressor(int level);

    // The zlib stream of data; an error only when memory runs out.
    [[nodiscard]] Result<Bytes> compress(std::span<const uint8_t> data);

    // The raw DEFLATE stream of data, without the zlib wrapper.
    [[nodiscard]] Result<Bytes> deflate(std::span<const uint8_t> data);

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, Free> compressor_;
};

// The zlib stream of data compressed at level on up to `parts` threads: the
// data is cut into parts that are compressed independently and joined with
// empty stored blocks, as a sync flush would. Costs a few hundred bytes of
// matches across the cuts for a near-linear speed-up at the slow levels.
// Fails when stop is requested before every part has started.
[[nodiscard]] Result<Bytes> zlib_compress_parallel(
    std::span<const uint8_t> data, int level, unsigned parts, std::stop_token stop = {});

// Inflates a zlib stream whose inflated size is known exactly; an error when
// the stream is damaged or inflates to any other size.
[[nodiscard]] Result<Bytes> zlib_decompress(std::span<const uint8_t> stream, size_t inflated_size);

// The zlib stream of one of several candidate forms of the same length, chosen
// part by part: the candidates are cut at the same multiples of `unit`
// bytes, every part of every candidate is compressed at level on the worker
// threads, and the smallest of each part is kept. With whole filtered PNG
// rows as the unit, each band of rows keeps the filters that suit it best.
// Fails when stop is requested before every part has started.
[[nodiscard]] Result<Bytes> zlib_compress_best_parts(std::span<const std::span<const uint8_t>> candidates, size_t unit,
    int level, unsigned parts, std::stop_token stop = {});

// CRC-32 as PNG chunks use it.
uint32_t crc32(uint32_t crc, std::span<const uint8_t> bytes);

} // namespace frameloft
