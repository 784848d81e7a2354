#include "support/real_ffmpeg.hpp"

#include "common/files.hpp"
#include "support/linux_command.hpp"
#include "support/temp_folder.hpp"
#include "video_encoder/piped_process.hpp"

#include <chrono>
#include <cstring>

namespace frameloft::testing {

std::string real_ffmpeg()
{
    return real_ffmpeg_folder() + "\\ffmpeg.exe";
}

std::string real_ffmpeg_folder()
{
    return windows_path(FRAMELOFT_REAL_FFMPEG_FOLDER);
}

std::optional<FfmpegRun> run_ffmpeg(
    const std::string& ffmpeg, const std::vector<std::string>& arguments, std::string& problem)
{
    auto spawned = spawn_piped_process(ffmpeg, arguments, { .input_pipe = false, .error_pipe = true });
    if (!spawned) {
        problem = "cannot start ffmpeg.exe: " + spawned.error().text();
        return std::nullopt;
    }
    auto ended = wait_piped_process(spawned->child, std::chrono::seconds(120));
    if (!ended) {
        problem = "ffmpeg.exe: " + ended.error().text();
        return std::nullopt;
    }
    return FfmpegRun { ended->exit_code, ended->error_output };
}

std::optional<std::vector<float>> decode_sound(const std::string& ffmpeg, const std::string& file, std::string& problem)
{
    const TempFolder folder;
    const std::string raw = folder / "sound.f32";
    const auto decoded = run_ffmpeg(ffmpeg,
        { "-hide_banner", "-loglevel", "error", "-i", file, "-map", "0:a:0", "-f", "f32le", "-ac", "2", "-ar", "48000",
            raw },
        problem);
    if (!decoded || decoded->exit_code != 0) {
        problem = decoded ? "sound decode failed: " + decoded->error_output : problem;
        return std::nullopt;
    }
    const std::string bytes = read_bytes(raw);
    std::vector<float> left(bytes.size() / 8);
    for (size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + 8 * i, 4);
    return left;
}

} // namespace frameloft::testing
