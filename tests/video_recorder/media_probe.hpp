#pragma once

#include "common/rgba_image.hpp"
#include "support/real_ffmpeg.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// What the real ffmpeg.exe reads from a recorded file.
struct MediaInfo {
    std::string video_codec; // "h264", "gif", ...
    uint32_t width = 0, height = 0;
    double fps = 0;
    size_t video_frames = 0; // decoded, time stamps as stored
    double video_seconds = 0; // end of the last frame
    std::string audio_codec; // empty: no sound track
    double audio_seconds = 0; // end of the last decoded sound packet
    RgbaImage first_frame;
};

// Probes and decodes a file with ffmpeg.exe (bounded waits). nullopt with the
// reason in `problem` on failure.
std::optional<MediaInfo> probe_media(const std::string& ffmpeg, const std::string& file, std::string& problem);

} // namespace frameloft::testing
