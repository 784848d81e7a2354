#include "png/zlib_codec.hpp"

#include <libdeflate.h>

namespace frameloft {

void ZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

ZlibCompressor::ZlibCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {}

Result<Bytes> ZlibCompressor::compress(std::span<const uint8_t> data)
{
    if (!compressor_) return Error("Out of memory for the compressor");
    Bytes out(libdeflate_zlib_compress_bound(compressor_.get(), data.size()));
    size_t size = libdeflate_zlib_compress(compressor_.get(), data.data(), data.size(), out.data(), out.size());
    // The bound always fits, so a zero size means the library broke its word.
    if (size == 0) return Error("Compression failed");
    out.resize(size);
    return out;
}

Result<Bytes> zlib_decompress(std::span<const uint8_t> stream, size_t inflated_size)
{
    struct Free {
        void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
    };
    std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return Error("Out of memory for the decompressor");
    Bytes out(inflated_size);
    // No actual-size pointer: then libdeflate reports a short stream as such.
    auto result = libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), out.data(),
                                             out.size(), nullptr);
    if (result == LIBDEFLATE_SHORT_OUTPUT) return Error("Image data is shorter than the image");
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return Error("Image data is longer than the image");
    if (result != LIBDEFLATE_SUCCESS) return Error("Image data is not a valid zlib stream");
    return out;
}

uint32_t crc32(uint32_t crc, std::span<const uint8_t> bytes)
{
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

} // namespace frameloft
