#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace frameloft::testing {

// The tone that pulse.sh plays.
inline constexpr int TONE_HZ = 1000;
inline constexpr float TONE_PEAK = 0.5f; // pulse.sh plays at half scale
inline constexpr std::size_t FRAMES_PER_SECOND = 48000;

// A run of samples, as [first, end) frame numbers.
using Stretch = std::pair<std::size_t, std::size_t>;

// The stretches of samples that are far from silent. Quiet spells up to 50 ms
// do not split a stretch: the capture passes a shortfall that short as the
// device's jitter, and a packet stamped late in a burst can leave as much
// silence in continuous sound.
[[nodiscard]] std::vector<Stretch> loud_stretches(const std::vector<float>& samples);

// The stretches in seconds, for a failure message.
[[nodiscard]] std::string describe(const std::vector<Stretch>& stretches);

// A stretch of the tone lasting between the given seconds (the sound before
// the device's first packet, which comes up to 1.4 s late, is lost): its
// pitch and level from its middle, its length from its edges.
void expect_tone(const std::vector<float>& samples, Stretch stretch, double min_seconds, double max_seconds);

} // namespace frameloft::testing
