/*
 * Builds the ffmpeg argument lists for three runs: the one-frame encoder probe, the raw-frame
 * encode and the audio mux. It also gives each encoder's ffmpeg name and the size fallback. The
 * probe and encode lists both put their input arguments first, append the same codec block from
 * encoder_args, and add their output arguments last. So a probe tests exactly the codec settings
 * that a real encode will use. In every switch here, any EncoderKind value outside the four named
 * cases falls through to libx264.
 */
#include "video_encoder/ffmpeg_args.hpp"

namespace frameloft {

// Libx264 breaks out of the switch, so the single return after it serves that case and also any
// out-of-range value cast to EncoderKind.
std::string_view encoder_name(EncoderKind kind)
{
    switch (kind) {
    case EncoderKind::Nvenc:
        return "h264_nvenc";
    case EncoderKind::Qsv:
        return "h264_qsv";
    case EncoderKind::Amf:
        return "h264_amf";
    case EncoderKind::Libx264:
        break;
    }
    return "libx264";
}

// Each hardware case appends its whole codec block and returns early. The libx264 block after the
// switch is reached by Libx264 and by any unnamed value. QSV is the only one given nv12 rather
// than yuv420p.
void encoder_args(EncoderKind kind, std::vector<std::string>& args)
{
    switch (kind) {
    case EncoderKind::Nvenc:
        args.insert(args.end(),
            { "-c:v", "h264_nvenc", "-preset", "p4", "-tune", "hq", "-rc", "vbr", "-cq", "24", "-pix_fmt", "yuv420p" });
        return;
    case EncoderKind::Qsv:
        args.insert(
            args.end(), { "-c:v", "h264_qsv", "-preset", "medium", "-global_quality", "24", "-pix_fmt", "nv12" });
        return;
    case EncoderKind::Amf:
        args.insert(args.end(),
            { "-c:v", "h264_amf", "-quality", "balanced", "-rc", "cqp", "-qp_i", "24", "-qp_p", "24", "-pix_fmt",
                "yuv420p" });
        return;
    case EncoderKind::Libx264:
        break;
    }
    args.insert(args.end(), { "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p" });
}

// Both sides must meet the minimum. For example, Nvenc at 320 × 120 fails on height (120 < 160)
// and becomes Libx264, while Qsv at the same size keeps Qsv because both sides are at least 64.
EncoderKind encoder_for_size(EncoderKind chosen, uint32_t width, uint32_t height)
{
    switch (chosen) {
    case EncoderKind::Nvenc:
        return width >= 160 && height >= 160 ? chosen : EncoderKind::Libx264;
    case EncoderKind::Qsv:
    case EncoderKind::Amf:
        return width >= 64 && height >= 64 ? chosen : EncoderKind::Libx264;
    case EncoderKind::Libx264:
        break;
    }
    return EncoderKind::Libx264;
}

std::vector<std::string> probe_arguments(EncoderKind kind)
{
    // The 256 × 256 test frame is above the largest minimum of encoder_for_size (160), so the
    // probe is run at a size the size rule would accept for every kind.
    std::vector<std::string> args { "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "color=c=black:s=256x256:d=0.1", "-frames:v", "1" };
    encoder_args(kind, args);
    // The null muxer with "-" as output discards the encoded frame, so only the exit code of the
    // probe matters.
    args.insert(args.end(), { "-f", "null", "-" });
    return args;
}

std::vector<std::string> encode_arguments(
    uint32_t width, uint32_t height, uint32_t fps, const std::string& output_path, EncoderKind kind)
{
    // The raw input has no header, so its format, size and rate must come before "-i". For
    // example, 1920, 1080 and 30 give "-s 1920x1080 -r 30". "-y" overwrites an existing
    // output_path.
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgra",
        "-s", std::to_string(width) + "x" + std::to_string(height), "-r", std::to_string(fps), "-i", "pipe:0" };
    encoder_args(kind, args);
    args.insert(args.end(), { "-movflags", "+faststart", output_path });
    return args;
}

std::vector<std::string> mux_arguments(const std::string& video_path, const std::optional<std::string>& first_wav,
    const std::optional<std::string>& second_wav, const std::string& output_path)
{
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error", "-i", video_path };
    // With both WAVs they are inputs 1 and 2, and amix mixes them into one track. duration=first
    // makes the mix last as long as the first WAV.
    if (first_wav && second_wav) {
        args.insert(args.end(),
            { "-i", *first_wav, "-i", *second_wav, "-filter_complex", "[1:a][2:a]amix=inputs=2:duration=first[a]",
                "-map", "0:v:0", "-map", "[a]" });
    } else {
        // With one WAV it is input 1. The value_or("") branch is reached only when neither is
        // given, and mux_audio returns before building arguments in that case.
        args.insert(
            args.end(), { "-i", first_wav ? *first_wav : second_wav.value_or(""), "-map", "0:v:0", "-map", "1:a:0" });
    }
    // The video stream is copied without re-encoding. "-shortest" cuts the output at the end of
    // the shorter of video and sound.
    args.insert(args.end(),
        { "-c:v", "copy", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart", "-shortest", output_path });
    return args;
}

} // namespace frameloft
