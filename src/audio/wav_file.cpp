/*
 * Builds the 44-byte WAV header in memory. wav_header writes the RIFF, fmt and data fields in file
 * order through HeaderWriter, which keeps a running offset into a zeroed array and writes each
 * number little-endian.
 */
#include "audio/wav_file.hpp"

#include <cstring>

namespace frameloft {

namespace {

constexpr std::uint16_t WAVE_FORMAT_PCM_TAG = 1;
constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT_TAG = 3;

class HeaderWriter {
public:
    explicit HeaderWriter(std::array<std::uint8_t, WAV_HEADER_SIZE>& bytes)
        : bytes_(bytes)
    {
    }
    // Copies only the four characters; the literal's closing null is not written.
    void text(const char (&four)[5])
    {
        std::memcpy(bytes_.data() + at_, four, 4);
        at_ += 4;
    }
    // Low byte first, as RIFF fields are little-endian: 0x0010 is written as 10 00.
    void u16(std::uint16_t value)
    {
        bytes_[at_++] = static_cast<std::uint8_t>(value);
        bytes_[at_++] = static_cast<std::uint8_t>(value >> 8);
    }
    void u32(std::uint32_t value)
    {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

private:
    std::array<std::uint8_t, WAV_HEADER_SIZE>& bytes_;
    std::size_t at_ = 0;
};

} // namespace

std::array<std::uint8_t, WAV_HEADER_SIZE> wav_header(
    std::uint32_t data_length, std::uint32_t sample_rate, std::uint16_t channels, std::uint16_t bits_per_sample)
{
    std::array<std::uint8_t, WAV_HEADER_SIZE> bytes {};
    HeaderWriter out(bytes);
    out.text("RIFF");
    // The RIFF size leaves out the 8-byte RIFF tag and size field themselves, so it is the other
    // 36 header bytes plus the data: 1000 data bytes give 1036.
    out.u32(data_length + 36);
    out.text("WAVE");
    out.text("fmt ");
    out.u32(16);
    out.u16(bits_per_sample == 32 ? WAVE_FORMAT_IEEE_FLOAT_TAG : WAVE_FORMAT_PCM_TAG);
    out.u16(channels);
    out.u32(sample_rate);
    out.u32(sample_rate * channels * bits_per_sample / 8);
    out.u16(static_cast<std::uint16_t>(channels * bits_per_sample / 8));
    out.u16(bits_per_sample);
    out.text("data");
    out.u32(data_length);
    return bytes;
}

} // namespace frameloft
