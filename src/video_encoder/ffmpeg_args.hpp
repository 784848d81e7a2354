#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// The H.264 encoder of a recording, in the order the choice probes them.
enum class EncoderKind : uint8_t {
    Nvenc = 0,
    Qsv = 1,
    Amf = 2,
    Libx264 = 3,
};

// The ffmpeg encoder name ("h264_nvenc", "h264_qsv", "h264_amf", "libx264").
[[nodiscard]] std::string_view encoder_name(EncoderKind kind);

// Appends the codec arguments of kind to args.
void encoder_args(EncoderKind kind, std::vector<std::string>& args);

// The size rule of one recording: NVENC needs at least 160 × 160, QSV and AMF
// at least 64 × 64; a smaller output falls back to libx264.
[[nodiscard]] EncoderKind encoder_for_size(EncoderKind chosen, uint32_t width, uint32_t height);

// One black 256 × 256 frame encoded to the null muxer.
[[nodiscard]] std::vector<std::string> probe_arguments(EncoderKind kind);

// Raw BGRA frames on standard input to an MP4 at output_path.
[[nodiscard]] std::vector<std::string> encode_arguments(
    uint32_t width, uint32_t height, uint32_t fps, const std::string& output_path, EncoderKind kind);

// The video track of video_path with one sound track, or both mixed, as AAC.
// At least one WAV must be given.
[[nodiscard]] std::vector<std::string> mux_arguments(const std::string& video_path,
    const std::optional<std::string>& first_wav, const std::optional<std::string>& second_wav,
    const std::string& output_path);

} // namespace frameloft
