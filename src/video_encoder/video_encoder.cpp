/*
 * Chooses the H.264 encoder once per process by probing, then starts the encoder process of one
 * recording, feeds it frames and finishes or stops it. The choice goes from chosen_encoder through
 * EncoderChoice::get and pick_encoder to probe_encoder. Each start then applies encoder_for_size
 * and allows one libx264 retry. After a start, frames go through write_frame. The run ends with
 * either finish_video_encoder, which closes the input before waiting, or stop_video_encoder, which
 * terminates at once.
 */
#include "video_encoder/video_encoder.hpp"

#include "common/utf.hpp"

namespace frameloft {

bool probe_encoder(const HeldProgram& ffmpeg, EncoderKind kind, std::chrono::milliseconds bound)
{
    // A probe asks for no pipes, so only its exit code counts; a failed spawn counts as a failed
    // probe.
    Result<SpawnedProcess> spawned = spawn_piped_process(ffmpeg.path(), probe_arguments(kind), {});
    if (!spawned)
        return false;
    const Result<PipedExit> exit = wait_piped_process(spawned->child, bound);
    return exit && exit->exit_code == 0;
}

EncoderKind pick_encoder(const HeldProgram& ffmpeg, std::chrono::milliseconds probe_bound)
{
    // Each failing probe can take up to probe_bound, so the worst case is three bounds, for
    // example 30 s with the 10 s default.
    for (const EncoderKind kind : { EncoderKind::Nvenc, EncoderKind::Qsv, EncoderKind::Amf }) {
        if (probe_encoder(ffmpeg, kind, probe_bound))
            return kind;
    }
    return EncoderKind::Libx264;
}

EncoderKind EncoderChoice::get(const HeldProgram& ffmpeg)
{
    // std::call_once makes concurrent callers wait for the first fill. If pick_encoder throws, the
    // flag stays unset and the next call probes again. Only the first caller's ffmpeg is probed.
    std::call_once(filled_, [&] { kind_ = pick_encoder(ffmpeg, probe_bound_); });
    return kind_;
}

EncoderChoice& chosen_encoder()
{
    // A function-local static, built on the first call with PROBE_TIMEOUT as its probe bound.
    static EncoderChoice choice;
    return choice;
}

Result<VideoEncoder> spawn_video_encoder(const HeldProgram& ffmpeg, uint32_t width, uint32_t height, uint32_t fps,
    const std::string& output_path, EncoderKind kind)
{
    Result<SpawnedProcess> spawned = spawn_piped_process(ffmpeg.path(),
        encode_arguments(width, height, fps, output_path, kind), { .input_pipe = true, .error_pipe = true });
    if (!spawned)
        return std::move(spawned).error().context("Failed to spawn ffmpeg video encoder");
    return VideoEncoder { .child = std::move(spawned->child), .stdin_pipe = std::move(spawned->input), .kind = kind };
}

std::optional<VideoEncoder> start_video_encoder(
    const HeldProgram& ffmpeg, uint32_t width, uint32_t height, uint32_t fps, const std::string& output_path)
{
    return start_video_encoder(chosen_encoder(), ffmpeg, width, height, fps, output_path);
}

std::optional<VideoEncoder> start_with_libx264_retry(
    EncoderKind kind, const std::function<Result<VideoEncoder>(EncoderKind)>& spawn)
{
    // Start errors are dropped. For example, a failed Nvenc start retries with Libx264 once, while
    // a failed Libx264 start gives none at once.
    Result<VideoEncoder> first = spawn(kind);
    if (first)
        return std::move(*first);
    if (kind == EncoderKind::Libx264)
        return std::nullopt;
    Result<VideoEncoder> retry = spawn(EncoderKind::Libx264);
    if (retry)
        return std::move(*retry);
    return std::nullopt;
}

std::optional<VideoEncoder> start_video_encoder(EncoderChoice& choice, const HeldProgram& ffmpeg, uint32_t width,
    uint32_t height, uint32_t fps, const std::string& output_path)
{
    // The size rule is applied after the cached choice, so a small recording turns a probed Nvenc
    // into Libx264 without probing again.
    return start_with_libx264_retry(encoder_for_size(choice.get(ffmpeg), width, height),
        [&](EncoderKind kind) { return spawn_video_encoder(ffmpeg, width, height, fps, output_path, kind); });
}

Result<void> write_frame(VideoEncoder& encoder, std::span<const uint8_t> frame, std::chrono::milliseconds bound)
{
    if (!encoder.stdin_pipe)
        return Error("ffmpeg.exe's input is closed");
    Result<void> written = write_to_piped_process(encoder.stdin_pipe.get(), frame, bound);
    // Dropping the write end makes every later call fail at the first check and shows ffmpeg the
    // end of its input.
    if (!written)
        encoder.stdin_pipe.reset();
    return written;
}

Result<void> finish_video_encoder(VideoEncoder& encoder, std::chrono::milliseconds bound)
{
    // Closing the input first is what lets ffmpeg see the end of the stream and exit; waiting with
    // it open would run to the bound.
    encoder.stdin_pipe.reset();
    Result<PipedExit> exit = wait_piped_process(encoder.child, bound);
    if (!exit)
        return std::move(exit).error().context("Failed waiting for ffmpeg video encoder");
    if (exit->exit_code != 0)
        return Error("ffmpeg (" + std::string(encoder_name(encoder.kind)) + ") failed with error:\n"
            + to_utf8(to_wide(exit->error_output)));
    return {};
}

void stop_video_encoder(VideoEncoder& encoder, std::chrono::milliseconds bound)
{
    TerminateProcess(encoder.child.process.get(), 1);
    // The bound is cast to a DWORD and the result of the wait is not checked.
    WaitForSingleObject(encoder.child.process.get(), static_cast<DWORD>(bound.count()));
}

} // namespace frameloft
