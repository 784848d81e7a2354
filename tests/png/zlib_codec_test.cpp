#include "png/zlib_codec.hpp"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace frameloft {
namespace {

// Inflated with stb_image's own zlib decoder, independent of libdeflate.
Bytes stb_inflate(const Bytes& stream)
{
    int size = 0;
    char* out = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(stream.data()), int(stream.size()), &size);
    Bytes bytes = out ? Bytes(out, out + size) : Bytes {};
    std::free(out); // stb allocates with malloc by default
    return bytes;
}

// Screen-like rows: long runs, repeats from far back, and stretches of noise
// that compress into stored or fixed blocks.
Bytes mixed_data(size_t size)
{
    std::mt19937 random(3);
    Bytes data;
    while (data.size() < size) {
        switch (random() % 3) {
        case 0:
            data.insert(data.end(), random() % 5000, uint8_t(random()));
            break;
        case 1:
            for (uint32_t i = random() % 20000; i > 0; --i)
                data.push_back(uint8_t(random()));
            break;
        default:
            if (data.size() > 40000) {
                size_t from = data.size() - 1 - random() % 30000;
                for (uint32_t i = random() % 3000; i > 0; --i)
                    data.push_back(data[from++]);
            }
        }
    }
    data.resize(size);
    return data;
}

TEST(ZlibCompressParallel, JoinedPartsInflateToTheInput)
{
    Bytes data = mixed_data(3'000'000);
    Bytes random_only(900'000);
    std::mt19937 random(5);
    for (auto& byte : random_only)
        byte = uint8_t(random());
    for (const Bytes* input : { &data, &random_only })
        for (int level : { 1, 6, 12 })
            for (unsigned parts : { 1u, 2u, 3u, 8u }) {
                SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(parts) + " parts");
                auto stream = zlib_compress_parallel(*input, level, parts);
                ASSERT_TRUE(stream) << stream.error().text();
                EXPECT_TRUE(stb_inflate(*stream) == *input);
                auto inflated = zlib_decompress(*stream, input->size());
                ASSERT_TRUE(inflated);
                EXPECT_TRUE(*inflated == *input);
            }
}

// Two candidates, each compressible in one half and random in the other:
// cut in halves, the stream keeps the compressible half of each.
TEST(ZlibCompressBestParts, KeepsTheSmallestCandidateOfEachPart)
{
    const size_t half = 600'000;
    Bytes text = mixed_data(2 * half);
    Bytes noise(2 * half);
    std::mt19937 random(9);
    for (auto& byte : noise)
        byte = uint8_t(random());
    Bytes first = text, second = noise;
    std::copy(noise.begin() + half, noise.end(), first.begin() + half);
    std::copy(text.begin() + half, text.end(), second.begin() + half);
    const std::span<const uint8_t> candidates[] { first, second };
    for (int level : { 1, 12 }) {
        SCOPED_TRACE("level " + std::to_string(level));
        auto stream = zlib_compress_best_parts(candidates, half, level, 2);
        ASSERT_TRUE(stream) << stream.error().text();
        auto inflated = zlib_decompress(*stream, text.size());
        ASSERT_TRUE(inflated) << inflated.error().text();
        EXPECT_TRUE(*inflated == text);
        for (const Bytes* alone : { &first, &second })
            EXPECT_LT(stream->size(), zlib_compress_parallel(*alone, level, 2)->size());
    }
}

TEST(ZlibDecompress, RefusesStreamsOfTheWrongSizeOrDamaged)
{
    Bytes data = mixed_data(100'000);
    auto stream = ZlibCompressor(6).compress(data);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(zlib_decompress(*stream, data.size() - 1));
    EXPECT_FALSE(zlib_decompress(*stream, data.size() + 1));
    Bytes damaged = *stream;
    damaged[damaged.size() / 2] ^= 0xFF;
    EXPECT_FALSE(zlib_decompress(damaged, data.size()));
    Bytes truncated(stream->begin(), stream->end() - 10);
    EXPECT_FALSE(zlib_decompress(truncated, data.size()));
}

} // namespace
} // namespace frameloft
