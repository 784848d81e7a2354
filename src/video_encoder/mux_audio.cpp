/*
 * Runs one ffmpeg mux of a video with one or two WAV sound tracks through the piped-process
 * helpers. It turns spawn, wait and exit failures into errors. Standard error is piped so that a
 * non-zero exit carries ffmpeg's own text.
 */
#include "common/utf.hpp"
#include "video_encoder/video_encoder.hpp"

namespace frameloft {

Result<void> mux_audio(const std::string& video_path, const std::optional<std::string>& first_wav,
    const std::optional<std::string>& second_wav, const std::string& output_path, const HeldProgram& ffmpeg,
    std::chrono::milliseconds bound)
{
    // With no WAV there is nothing to add: no process runs and output_path is not written.
    if (!first_wav && !second_wav)
        return {};
    Result<SpawnedProcess> spawned = spawn_piped_process(
        ffmpeg.path(), mux_arguments(video_path, first_wav, second_wav, output_path), { .error_pipe = true });
    if (!spawned)
        return std::move(spawned).error().context("Failed to run ffmpeg audio muxer");
    Result<PipedExit> exit = wait_piped_process(spawned->child, bound);
    if (!exit)
        return std::move(exit).error().context("Failed to run ffmpeg audio muxer");
    if (exit->exit_code != 0)
        return Error("ffmpeg audio muxing failed:\n" + to_utf8(to_wide(exit->error_output)));
    return {};
}

} // namespace frameloft
