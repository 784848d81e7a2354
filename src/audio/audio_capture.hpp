#pragma once

#include "audio/captured_audio.hpp"
#include "common/error.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace frameloft {

// The value is also the WASAPI data-flow direction (eRender 0, eCapture 1).
enum class AudioSource : int {
    // The default render endpoint, captured in loopback: what the computer plays.
    System = 0,
    // The default capture endpoint.
    Microphone = 1,
};

// The thread body of one capture: records the source until `stop` is set,
// dropping what arrives while `paused` is set. Every WASAPI object it makes
// lives and dies on the calling thread. Once the first sound has arrived, time
// in which the device delivered nothing (a loopback endpoint is quiet while
// nothing plays) is kept as silence, so that the track spans the whole
// unpaused capture.
[[nodiscard]] Result<CapturedAudio> capture_audio(
    const std::atomic<bool>& stop, const std::atomic<bool>& paused, AudioSource source);

struct AudioCaptureShared;

// One running capture on a thread of its own. Move-only. Destroying a capture
// that was not finished stops its thread, waits for it to end and discards
// what it recorded, so that no capture thread outlives its handle.
class AudioCapture {
public:
    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    AudioCapture(AudioCapture&& other) noexcept;
    AudioCapture& operator=(AudioCapture&& other) noexcept;

    // The recording's pause state; sound that arrives while paused is dropped.
    void set_paused(bool paused);

private:
    friend Result<AudioCapture> spawn_audio_capture(AudioSource source);
    friend Result<bool> finish_audio_wav(AudioCapture capture, const std::string& wav_path);

    explicit AudioCapture(std::shared_ptr<AudioCaptureShared> shared);
    // Sets the stop flag and waits for the thread; the handle then holds none.
    // Empty when no thread was held.
    std::shared_ptr<AudioCaptureShared> stop_and_join();

    std::shared_ptr<AudioCaptureShared> shared_;
};

// Starts a thread running capture_audio(stop, paused, source) and returns at
// once. Fails only when the thread cannot be created.
[[nodiscard]] Result<AudioCapture> spawn_audio_capture(AudioSource source);

// Ends the capture and writes what it recorded as a WAV file at wav_path
// (replacing a file there). True when the file was written; false when there
// was nothing to write (no thread left, or no samples: no file is made); the
// thread's error, or a file error, otherwise. A failed write leaves the
// partial file.
[[nodiscard]] Result<bool> finish_audio_wav(AudioCapture capture, const std::string& wav_path);

} // namespace frameloft
