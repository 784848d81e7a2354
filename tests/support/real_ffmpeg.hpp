#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// The real Windows ffmpeg.exe that scripts/setup.sh fetches, and its folder,
// as Wine sees them.
std::string real_ffmpeg();
std::string real_ffmpeg_folder();

struct FfmpegRun {
    uint32_t exit_code = 1;
    std::string error_output;
};

// Runs an ffmpeg.exe to its end (at most 120 s), its error output kept.
// nullopt with the reason in `problem` when it cannot be started or waited for.
std::optional<FfmpegRun> run_ffmpeg(
    const std::string& ffmpeg, const std::vector<std::string>& arguments, std::string& problem);

// The left channel of a file's first sound stream, decoded by an ffmpeg.exe to
// 48 kHz float samples. nullopt with the reason in `problem` on failure.
std::optional<std::vector<float>> decode_sound(
    const std::string& ffmpeg, const std::string& file, std::string& problem);

} // namespace frameloft::testing
