#pragma once

#include "audio/captured_audio.hpp"
#include "audio/silence_fill.hpp"
#include "common/error.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace frameloft {

// The value is also the WASAPI data-flow direction (eRender 0, eCapture 1).
enum class AudioSource : int {
    // The default render endpoint, captured in loopback: what the computer plays.
    System = 0,
    // The default capture endpoint.
    Microphone = 1,
};

// Where a capture's track lies on the recording's clock.
struct CaptureTiming {
    // Frame 0's instant: the track's first frame stands for it.
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    // Called on the capture thread at every wake, before it takes the
    // device's packets; a test holds the thread here to delay the drain.
    std::function<void()> before_drain;
    // Reads the instants of the pause changes and of the stop, on the
    // caller's thread; a test learns through it which instants the track
    // was cut at.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

// A steady-clock instant as nanoseconds since the clock's epoch.
inline std::int64_t steady_ns(std::chrono::steady_clock::time_point instant)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
}

// The recording's pause changes, written by the handle and read by the
// thread. Each change is dated inside the lock, so that a change the thread
// has not seen yet happened after everything the thread has taken.
class PauseLog {
public:
    void set(bool paused, const std::function<std::chrono::steady_clock::time_point()>& clock);
    [[nodiscard]] PauseTimeline read() const;

private:
    mutable std::mutex mutex_;
    PauseTimeline timeline_;
};

// What a capture's thread shares with its handle.
struct CaptureControl {
    // Set once to end the capture, after `stop_at_ns`.
    std::atomic<bool> stop { false };
    // The steady-clock instant (nanoseconds since its epoch) at which the
    // stop was asked for: where the track ends.
    std::atomic<std::int64_t> stop_at_ns { 0 };
    // Sound captured while paused is dropped.
    PauseLog pauses;
};

// The thread body of one capture: records the source until `stop` is set,
// dropping what the device captured while paused. Every WASAPI object it
// makes lives and dies on the calling thread. The track runs from the
// timing's origin to the stop, paused time left out, each packet placed where
// the device captured it; time in which the device captured nothing (a
// loopback endpoint is quiet while nothing plays) is kept as silence, unless
// nothing ever arrived.
[[nodiscard]] Result<CapturedAudio> capture_audio(
    const CaptureControl& control, AudioSource source, const CaptureTiming& timing);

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

    // The recording's pause state from now on; sound captured while paused is dropped.
    void set_paused(bool paused);

private:
    friend Result<AudioCapture> spawn_audio_capture(AudioSource source, CaptureTiming timing);
    friend Result<bool> finish_audio_wav(AudioCapture capture, const std::string& wav_path);

    explicit AudioCapture(std::shared_ptr<AudioCaptureShared> shared);
    // Sets the stop flag and waits for the thread; the handle then holds none.
    // Empty when no thread was held.
    std::shared_ptr<AudioCaptureShared> stop_and_join();

    std::shared_ptr<AudioCaptureShared> shared_;
};

// Starts a thread running capture_audio for the source and returns at once.
// Fails only when the thread cannot be created.
[[nodiscard]] Result<AudioCapture> spawn_audio_capture(AudioSource source, CaptureTiming timing = {});

// Ends the capture and writes what it recorded as a WAV file at wav_path
// (replacing a file there). True when the file was written; false when there
// was nothing to write (no thread left, or no samples: no file is made); the
// thread's error, or a file error, otherwise. A failed write leaves the
// partial file.
[[nodiscard]] Result<bool> finish_audio_wav(AudioCapture capture, const std::string& wav_path);

} // namespace frameloft
