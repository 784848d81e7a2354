#pragma once

#include "common/error.hpp"
#include "config/config.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace frameloft {

// A recording ends after this many seconds of unpaused time, or after this
// many seconds' worth of frames.
inline constexpr uint32_t MAX_RECORDING_SECONDS = 60;

// What a caller may change about a recording; the programs use the defaults.
struct RecordingOptions {
    // The limit of unpaused time (and, times the frame rate, of frames); tests
    // shorten it to reach the end without waiting a minute.
    uint32_t max_seconds = MAX_RECORDING_SECONDS;
    // The limit of frames; 0 means max_seconds' worth at the frame rate.
    uint64_t max_frames = 0;
    // The bytes of raw frames that may wait for the GIF encoder (GIF mode);
    // 0 means the encoder's own bound. Tests lower it to see the bound hold.
    size_t gif_raw_backlog_bytes = 0;
    // Told each text and percentage the progress window is given, on the
    // recording's thread, so that tests can follow the processing.
    std::function<void(std::string_view text, uint32_t percent)> progress_observer;
    // Told the number of frames kept after each recorded pass of the capture,
    // on the recording's thread, so that tests can follow the capture or make
    // it fail the way a frame whose memory cannot be had does.
    std::function<void(uint64_t frames)> frame_observer;
};

// Records the rectangle (virtual-screen pixels) until the control bar's Stop,
// Esc or Enter, or the time limit; encodes it as MP4 through ffmpeg.exe, or as
// GIF when no encoder can be started; uploads it with config and hands the
// link to the clipboard and the browser as settings.json says. Blocks the
// calling thread throughout and dispatches no messages on it. Success also
// when nothing was recorded (an empty rectangle, no frame grabbed). Only one
// recording may run in a process at a time.
[[nodiscard]] Result<void> record_video(
    int32_t x, int32_t y, int32_t width, int32_t height, const Config& config, const RecordingOptions& options = {});

} // namespace frameloft
