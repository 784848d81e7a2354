#pragma once

#include <cstdint>
#include <span>

namespace frameloft::neuquant_learning {

inline constexpr int NEURONS = 256;
inline constexpr int NET_BIAS_SHIFT = 4; // colour values are kept with 4 extra bits

struct alignas(32) Network {
    int32_t r[NEURONS];
    int32_t g[NEURONS];
    int32_t b[NEURONS];
    int32_t freq[NEURONS];
    int32_t bias[NEURONS];
};

// Trains the network on every pixel (RGBA, alpha ignored); at least one pixel.
void learn_sse2(Network& net, std::span<const uint8_t> rgba);
void learn_avx2(Network& net, std::span<const uint8_t> rgba);

} // namespace frameloft::neuquant_learning
