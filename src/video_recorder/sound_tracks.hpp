#pragma once

#include <cstdint>
#include <string>

namespace frameloft {

// A WAV file is muxed only when it is larger than this: a header and a few
// samples are no track.
inline constexpr std::uint64_t MUX_MIN_WAV_BYTES = 500;

// Whether a sound track goes into the MP4: its WAV was written and is larger
// than MUX_MIN_WAV_BYTES. A size that cannot be read counts as not usable.
[[nodiscard]] bool usable_wav(bool written, const std::string& path);

} // namespace frameloft
