#pragma once

#include <cstdint>
#include <vector>

namespace frameloft {

// The capture format: 48 kHz, two channels, 32-bit IEEE float.
inline constexpr std::uint32_t CAPTURE_SAMPLE_RATE = 48000;
inline constexpr std::uint16_t CAPTURE_CHANNELS = 2;
inline constexpr std::uint16_t CAPTURE_BITS_PER_SAMPLE = 32;
inline constexpr std::uint32_t CAPTURE_BLOCK_ALIGN = CAPTURE_CHANNELS * CAPTURE_BITS_PER_SAMPLE / 8;

// What one capture recorded. The numbers are those of the requested capture
// format, not read back from the device.
struct CapturedAudio {
    // Interleaved frames of little-endian 32-bit floats, left then right.
    std::vector<std::uint8_t> samples;
    std::uint32_t sample_rate = CAPTURE_SAMPLE_RATE;
    std::uint16_t channels = CAPTURE_CHANNELS;
    std::uint16_t bits_per_sample = CAPTURE_BITS_PER_SAMPLE;
};

} // namespace frameloft
