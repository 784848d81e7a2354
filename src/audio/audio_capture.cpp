/*
 * Runs one audio capture on a Win32 thread of its own and writes what it recorded as a WAV file.
 * spawn_audio_capture creates the shared block and gives the thread a heap-held shared_ptr to it,
 * while the handle keeps another. set_paused logs pause changes that the thread reads.
 * stop_and_join stores the stop instant, raises the flag and waits. finish_audio_wav then reads
 * the result the thread left behind and writes the header and the samples.
 */
#include "audio/audio_capture.hpp"
#include "audio/wav_file.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <optional>
#include <string_view>

namespace frameloft {

// What the handle and its thread share; it lives as long as the longer of the two.
struct AudioCaptureShared {
    AudioCaptureShared(AudioSource source, CaptureTiming timing)
        : source(source)
        , timing(std::move(timing))
    {
    }

    CaptureControl control;
    const AudioSource source;
    const CaptureTiming timing;
    // Written by the thread before it ends, read once it has ended.
    std::optional<Result<CapturedAudio>> result;
    bool panicked = false;
    // Owned by the handle side only.
    UniqueHandle thread;
};

namespace {

DWORD WINAPI capture_thread(void* parameter)
{
    // The thread takes ownership of the reference that spawn_audio_capture released, and drops it
    // when this body returns, whether or not the capture threw.
    const std::unique_ptr<std::shared_ptr<AudioCaptureShared>> owner(
        static_cast<std::shared_ptr<AudioCaptureShared>*>(parameter));
    AudioCaptureShared& shared = **owner;
    try {
        shared.result.emplace(capture_audio(shared.control, shared.source, shared.timing));
    } catch (...) {
        // No exception leaves the thread; finish_audio_wav reports the flag as a panicked thread.
        shared.result.reset();
        shared.panicked = true;
    }
    return 0;
}

[[nodiscard]] Result<void> write_wav(const std::string& wav_path, const CapturedAudio& audio)
{
    const std::wstring path = to_wide(wav_path);
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return last_error().context("Failed to create audio WAV file");
    // The header gets the byte count of the samples and the format fields as CapturedAudio states
    // them; the raw bytes follow.
    const auto header = wav_header(
        static_cast<std::uint32_t>(audio.samples.size()), audio.sample_rate, audio.channels, audio.bits_per_sample);
    if (auto written = write_all(file.get(), { reinterpret_cast<const char*>(header.data()), header.size() }); !written)
        return written;
    return write_all(file.get(), { reinterpret_cast<const char*>(audio.samples.data()), audio.samples.size() });
}

} // namespace

AudioCapture::AudioCapture(std::shared_ptr<AudioCaptureShared> shared)
    : shared_(std::move(shared))
{
}

AudioCapture::~AudioCapture()
{
    stop_and_join();
}

AudioCapture::AudioCapture(AudioCapture&& other) noexcept
    : shared_(std::move(other.shared_))
{
}

AudioCapture& AudioCapture::operator=(AudioCapture&& other) noexcept
{
    if (this != &other) {
        // Assigning over a running capture first stops and joins its thread, discarding its track.
        stop_and_join();
        shared_ = std::move(other.shared_);
    }
    return *this;
}

void PauseLog::set(bool paused, const std::function<std::chrono::steady_clock::time_point()>& clock)
{
    const std::lock_guard lock(mutex_);
    timeline_.set(steady_ns(clock()), paused);
}

PauseTimeline PauseLog::read() const
{
    const std::lock_guard lock(mutex_);
    return timeline_;
}

void AudioCapture::set_paused(bool paused)
{
    if (shared_)
        shared_->control.pauses.set(paused, shared_->timing.clock);
}

std::shared_ptr<AudioCaptureShared> AudioCapture::stop_and_join()
{
    std::shared_ptr<AudioCaptureShared> shared = std::move(shared_);
    shared_.reset();
    if (!shared)
        return shared;
    // The stop instant is stored before the flag, so the thread, which reads stop_at_ns only after
    // it sees stop, cuts the track at this instant.
    shared->control.stop_at_ns.store(steady_ns(shared->timing.clock()));
    shared->control.stop.exchange(true);
    // The wait returns once capture_audio has made its final drain and returned, at most one event
    // wait after the flag is seen.
    WaitForSingleObject(shared->thread.get(), INFINITE);
    shared->thread.reset();
    return shared;
}

Result<AudioCapture> spawn_audio_capture(AudioSource source, CaptureTiming timing)
{
    auto shared = std::make_shared<AudioCaptureShared>(source, std::move(timing));
    // A separate heap-held reference lets the block outlive the handle when the handle is
    // destroyed first.
    auto parameter = std::make_unique<std::shared_ptr<AudioCaptureShared>>(shared);
    shared->thread = UniqueHandle(CreateThread(nullptr, 0, capture_thread, parameter.get(), 0, nullptr));
    // On failure, parameter still owns that reference and frees it on return.
    if (!shared->thread)
        return last_error().context("Failed to spawn audio capture thread");
    // The thread owns its reference from here on.
    parameter.release();
    return AudioCapture(std::move(shared));
}

Result<bool> finish_audio_wav(AudioCapture capture, const std::string& wav_path)
{
    const std::shared_ptr<AudioCaptureShared> shared = capture.stop_and_join();
    // Empty for a default-constructed or moved-from handle.
    if (!shared)
        return false;
    if (shared->panicked || !shared->result)
        return Error("Audio capture thread panicked");
    const Result<CapturedAudio>& result = *shared->result;
    if (!result)
        return result.error();
    // Empty when no packet ever arrived, because the track is then cut to zero frames.
    if (result->samples.empty())
        return false;
    if (auto written = write_wav(wav_path, *result); !written)
        return std::move(written).error();
    return true;
}

} // namespace frameloft
