#include "tone_stretches.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace frameloft::testing {
namespace {

bool loud(float sample)
{
    return std::fabs(sample) > TONE_PEAK / 2;
}

// Sign changes in [first, end), for the frequency of a steady tone.
std::size_t zero_crossings(const std::vector<float>& samples, std::size_t first, std::size_t end)
{
    std::size_t crossings = 0;
    for (std::size_t i = first + 1; i < end; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings;
}

} // namespace

std::vector<Stretch> loud_stretches(const std::vector<float>& samples)
{
    std::vector<Stretch> stretches;
    const std::size_t bridge = FRAMES_PER_SECOND / 20;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!loud(samples[i]))
            continue;
        if (!stretches.empty() && i - stretches.back().second <= bridge)
            stretches.back().second = i + 1;
        else
            stretches.emplace_back(i, i + 1);
    }
    return stretches;
}

std::string describe(const std::vector<Stretch>& stretches)
{
    std::string text;
    for (const auto& [first, end] : stretches)
        text += " [" + std::to_string(first / double(FRAMES_PER_SECOND)) + " s, "
            + std::to_string(end / double(FRAMES_PER_SECOND)) + " s)";
    return text.empty() ? " none" : text;
}

void expect_tone(const std::vector<float>& samples, Stretch stretch, double min_seconds, double max_seconds)
{
    // A quarter of a second from the middle of the stretch, clear of its edges.
    const std::size_t window = FRAMES_PER_SECOND / 4;
    ASSERT_GE(stretch.second - stretch.first, window) << "the tone is too short";
    const std::size_t first = (stretch.first + stretch.second - window) / 2;
    const double hz = zero_crossings(samples, first, first + window) / 2.0 / 0.25;
    EXPECT_NEAR(hz, TONE_HZ, 8);
    float peak = 0;
    for (std::size_t i = first; i < first + window; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    EXPECT_NEAR(peak, TONE_PEAK, 0.02);
    const double seconds = static_cast<double>(stretch.second - stretch.first) / FRAMES_PER_SECOND;
    EXPECT_GE(seconds, min_seconds);
    EXPECT_LE(seconds, max_seconds);
}

} // namespace frameloft::testing
