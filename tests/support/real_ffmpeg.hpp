#pragma once

#include <string>

namespace frameloft::testing {

// The real Windows ffmpeg.exe that scripts/setup.sh fetches, and its folder,
// as Wine sees them.
std::string real_ffmpeg();
std::string real_ffmpeg_folder();

} // namespace frameloft::testing
