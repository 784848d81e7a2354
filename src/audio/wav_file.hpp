#pragma once

#include "audio/captured_audio.hpp"

#include <array>
#include <cstdint>

namespace frameloft {

inline constexpr std::size_t WAV_HEADER_SIZE = 44;

// The 44-byte header of a canonical WAV file holding `data_length` bytes of
// samples in the given format: a RIFF/WAVE file with one 16-byte "fmt " chunk
// (IEEE float for 32-bit samples, PCM otherwise) and one "data" chunk.
std::array<std::uint8_t, WAV_HEADER_SIZE> wav_header(
    std::uint32_t data_length, std::uint32_t sample_rate, std::uint16_t channels, std::uint16_t bits_per_sample);

} // namespace frameloft
