#include "media_probe.hpp"

#include "common/files.hpp"
#include "framemd5.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/temp_folder.hpp"

#include <regex>

namespace frameloft::testing {
namespace {

// The number of packets in a framemd5 listing and the end time, in seconds, of the last one.
std::pair<size_t, double> listing_span(const std::string& listing)
{
    const Framemd5Listing listed = parse_framemd5(listing);
    double end = 0;
    for (const Framemd5Packet& packet : listed.packets)
        end = std::max(end, double(packet.pts + packet.duration) * listed.time_base_num / listed.time_base_den);
    return { listed.packets.size(), end };
}

void read_stream_lines(const std::string& errors, MediaInfo& info)
{
    std::smatch match;
    static const std::regex video(R"(Video: (\w+)[^\n]*?, (\d+)x(\d+)[^\n]*?, ([\d.]+) fps)");
    if (std::regex_search(errors, match, video)) {
        info.video_codec = match[1];
        info.width = static_cast<uint32_t>(std::stoul(match[2]));
        info.height = static_cast<uint32_t>(std::stoul(match[3]));
        info.fps = std::stod(match[4]);
    }
    static const std::regex audio(R"(Audio: (\w+))");
    if (std::regex_search(errors, match, audio))
        info.audio_codec = match[1];
}

} // namespace

std::optional<MediaInfo> probe_media(const std::string& ffmpeg, const std::string& file, std::string& problem)
{
    TempFolder folder;
    MediaInfo info;
    // Without an output ffmpeg only describes the input (and exits with 1).
    const auto described = run_ffmpeg(ffmpeg, { "-hide_banner", "-i", file }, problem);
    if (!described)
        return std::nullopt;
    read_stream_lines(described->error_output, info);
    if (info.video_codec.empty()) {
        problem = "no video stream in: " + described->error_output;
        return std::nullopt;
    }

    const std::string video_list = folder / "video.txt";
    const auto video = run_ffmpeg(ffmpeg,
        { "-hide_banner", "-loglevel", "error", "-i", file, "-map", "0:v:0", "-vsync", "0", "-f", "framemd5",
            video_list },
        problem);
    if (!video || video->exit_code != 0) {
        problem = video ? "video decode failed: " + video->error_output : problem;
        return std::nullopt;
    }
    std::tie(info.video_frames, info.video_seconds) = listing_span(read_bytes(video_list));

    if (!info.audio_codec.empty()) {
        const std::string audio_list = folder / "audio.txt";
        const auto audio = run_ffmpeg(ffmpeg,
            { "-hide_banner", "-loglevel", "error", "-i", file, "-map", "0:a:0", "-f", "framemd5", audio_list },
            problem);
        if (!audio || audio->exit_code != 0) {
            problem = audio ? "audio decode failed: " + audio->error_output : problem;
            return std::nullopt;
        }
        info.audio_seconds = listing_span(read_bytes(audio_list)).second;
    }

    const std::string first = folder / "first.rgba";
    const auto frame = run_ffmpeg(ffmpeg,
        { "-hide_banner", "-loglevel", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba",
            first },
        problem);
    if (!frame || frame->exit_code != 0) {
        problem = frame ? "first frame decode failed: " + frame->error_output : problem;
        return std::nullopt;
    }
    std::string bytes = read_bytes(first);
    auto image = make_rgba_image(info.width, info.height, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!image) {
        problem = "first frame has " + std::to_string(bytes.size()) + " bytes";
        return std::nullopt;
    }
    info.first_frame = std::move(*image);
    return info;
}

} // namespace frameloft::testing
