#pragma once

#include "common/error.hpp"
#include "common/handle.hpp"
#include "ffmpeg/held_program.hpp"
#include "video_encoder/ffmpeg_args.hpp"
#include "video_encoder/piped_process.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace frameloft {

// ffmpeg.exe is an outside program: none of its runs may block a recording for
// good. A probe that has not ended by then counts as failed; the encoder after
// its input is closed, and the mux, are terminated and reported as failed.
inline constexpr std::chrono::milliseconds PROBE_TIMEOUT = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds ENCODER_WAIT_TIMEOUT = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds MUX_TIMEOUT = std::chrono::seconds(120);
// A frame that the encoder does not take within this time ends its input.
inline constexpr std::chrono::milliseconds FRAME_WRITE_TIMEOUT = std::chrono::seconds(120);
// How long an encoder that is stopped may take to end.
inline constexpr std::chrono::milliseconds ENCODER_STOP_TIMEOUT = std::chrono::seconds(10);

// The running encoder of one recording.
struct VideoEncoder {
    // ffmpeg.exe with its standard error pipe, read when the encoder is finished.
    PipedProcess child;
    // The write end of its standard input, apart from child so that closing it
    // ends the input. (Not named stdin: that is a macro of the C library.)
    UniqueFile stdin_pipe;
    // The encoder that was started; its encoder_name goes into the failure text.
    EncoderKind kind = EncoderKind::Libx264;
};

// One test encode with kind; true when ffmpeg.exe started and exited with 0
// within bound. A probe still running at the bound is terminated.
[[nodiscard]] bool probe_encoder(
    const HeldProgram& ffmpeg, EncoderKind kind, std::chrono::milliseconds bound = PROBE_TIMEOUT);

// The first of NVENC, QSV and AMF whose probe passes, else libx264 (not probed).
[[nodiscard]] EncoderKind pick_encoder(
    const HeldProgram& ffmpeg, std::chrono::milliseconds probe_bound = PROBE_TIMEOUT);

// A run-once cell holding the encoder choice: filled by pick_encoder on first
// use, with the ffmpeg.exe of that use, and never probed again. A user that
// comes while the fill runs waits for it. It keeps the kind only: every run
// is of the ffmpeg.exe that its caller holds at the time.
class EncoderChoice {
public:
    explicit EncoderChoice(std::chrono::milliseconds probe_bound = PROBE_TIMEOUT)
        : probe_bound_(probe_bound)
    {
    }
    EncoderChoice(const EncoderChoice&) = delete;
    EncoderChoice& operator=(const EncoderChoice&) = delete;

    [[nodiscard]] EncoderKind get(const HeldProgram& ffmpeg);

private:
    std::chrono::milliseconds probe_bound_;
    std::once_flag filled_;
    EncoderKind kind_ = EncoderKind::Libx264;
};

// The process-wide choice, empty at process start.
[[nodiscard]] EncoderChoice& chosen_encoder();

// Starts one encoder process reading raw BGRA frames of width × height at fps
// on its standard input and writing the MP4 output_path. Does not wait.
[[nodiscard]] Result<VideoEncoder> spawn_video_encoder(const HeldProgram& ffmpeg, uint32_t width, uint32_t height,
    uint32_t fps, const std::string& output_path, EncoderKind kind);

// The start rule once the kind is settled: spawn with kind; when that fails and
// kind is not libx264, spawn libx264 once more. None when no start succeeded.
[[nodiscard]] std::optional<VideoEncoder> start_with_libx264_retry(
    EncoderKind kind, const std::function<Result<VideoEncoder>(EncoderKind)>& spawn);

// The encoder of one recording: the process-wide choice under the size rule,
// with one libx264 retry when another kind fails to start. None means that the
// recording has no encoder (GIF mode); the errors are not reported.
[[nodiscard]] std::optional<VideoEncoder> start_video_encoder(
    const HeldProgram& ffmpeg, uint32_t width, uint32_t height, uint32_t fps, const std::string& output_path);
// The same with a given choice cell.
[[nodiscard]] std::optional<VideoEncoder> start_video_encoder(EncoderChoice& choice, const HeldProgram& ffmpeg,
    uint32_t width, uint32_t height, uint32_t fps, const std::string& output_path);

// Writes one whole frame (width × height × 4 bytes) to the encoder's input.
// Any failure closes the input, since the frames after a partial one would be
// misaligned: every later write fails at once.
[[nodiscard]] Result<void> write_frame(
    VideoEncoder& encoder, std::span<const uint8_t> frame, std::chrono::milliseconds bound = FRAME_WRITE_TIMEOUT);

// Closes the encoder's input, waits for it to end reading its error output, and
// fails with "Failed waiting for ffmpeg video encoder" over the cause (also
// when it was still running at the bound and was terminated), or with
// "ffmpeg ({kind}) failed with error:\n{error output}" on a non-zero exit.
[[nodiscard]] Result<void> finish_video_encoder(
    VideoEncoder& encoder, std::chrono::milliseconds bound = ENCODER_WAIT_TIMEOUT);

// Ends the encoder at once, leaving its file unfinished, and waits until its
// process has ended, within bound, so that the files it held open can go. Its
// input is left open: a frame being written to it fails once it has ended.
void stop_video_encoder(VideoEncoder& encoder, std::chrono::milliseconds bound = ENCODER_STOP_TIMEOUT);

// Adds the sound of first_wav and/or second_wav to video_path as output_path.
// With neither given it runs nothing and succeeds. Errors: "Failed to run ffmpeg
// audio muxer" over the cause (also a mux still running at the bound, which is
// terminated), or "ffmpeg audio muxing failed:\n{error output}".
[[nodiscard]] Result<void> mux_audio(const std::string& video_path, const std::optional<std::string>& first_wav,
    const std::optional<std::string>& second_wav, const std::string& output_path, const HeldProgram& ffmpeg,
    std::chrono::milliseconds bound = MUX_TIMEOUT);

} // namespace frameloft
