#include "audio/wav_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frameloft {
namespace {

std::string as_text(const std::array<std::uint8_t, WAV_HEADER_SIZE>& header)
{
    return { header.begin(), header.end() };
}

struct HeaderCase {
    const char* name;
    std::uint32_t data_length;
    std::uint32_t sample_rate;
    std::uint16_t channels;
    std::uint16_t bits_per_sample;
    std::vector<std::uint8_t> expected;
};

TEST(WavHeader, IsByteForByteTheCanonicalLayout)
{
    const HeaderCase cases[] = {
        { "one second of the capture format", 384000, 48000, 2, 32,
            {
                'R', 'I', 'F', 'F', 0x24, 0xDC, 0x05, 0x00, // 384,036
                'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, //
                3, 0, // IEEE float
                2, 0, 0x80, 0xBB, 0x00, 0x00, // 48,000
                0x00, 0xDC, 0x05, 0x00, // 384,000 bytes a second
                8, 0, 32, 0, //
                'd', 'a', 't', 'a', 0x00, 0xDC, 0x05, 0x00, // 384,000
            } },
        { "no samples", 0, 48000, 2, 32,
            {
                'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 3, 0, 2, 0, //
                0x80, 0xBB, 0x00, 0x00, 0x00, 0xDC, 0x05, 0x00, 8, 0, 32, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, //
            } },
        { "16-bit mono is PCM", 0x01020304, 44100, 1, 16,
            {
                'R', 'I', 'F', 'F', 0x28, 0x03, 0x02, 0x01, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, //
                1, 0, // PCM
                1, 0, 0x44, 0xAC, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 2, 0, 16, 0, //
                'd', 'a', 't', 'a', 0x04, 0x03, 0x02, 0x01, //
            } },
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = wav_header(c.data_length, c.sample_rate, c.channels, c.bits_per_sample);
        EXPECT_EQ(as_text(header), std::string(c.expected.begin(), c.expected.end()));
    }
}

} // namespace
} // namespace frameloft
