#include "audio/audio_capture.hpp"
#include "audio/silence_fill.hpp"
#include "common/handle.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <chrono>
#include <cstring>

namespace frameloft {

namespace {

constexpr DWORD EVENT_WAIT_MS = 100;
// Packets are about 10 ms; a shortfall above this is a real gap.
constexpr std::uint64_t FILL_TOLERANCE_FRAMES = CAPTURE_SAMPLE_RATE / 5;
// One wake takes what is ready but never spins on a device that keeps feeding.
constexpr int MAX_PACKETS_PER_WAKE = 1024;
constexpr std::size_t SAMPLES_CAPACITY = 10 * CAPTURE_SAMPLE_RATE * CAPTURE_BLOCK_ALIGN;

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, spelled out so that no GUID library is needed.
constexpr GUID IEEE_FLOAT_SUBTYPE = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

Error step_error(HRESULT result, const char* text)
{
    return system_error(static_cast<DWORD>(result)).context(text);
}

// Membership of the multithreaded apartment for this thread's lifetime.
// Joining may fail (the thread already chose another model); the capture
// goes on regardless.
class MultithreadedApartment {
public:
    MultithreadedApartment()
        : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
    {
    }
    ~MultithreadedApartment()
    {
        if (joined_)
            CoUninitialize();
    }
    MultithreadedApartment(const MultithreadedApartment&) = delete;
    MultithreadedApartment& operator=(const MultithreadedApartment&) = delete;

private:
    bool joined_;
};

WAVEFORMATEXTENSIBLE capture_format()
{
    WAVEFORMATEXTENSIBLE format {};
    format.Format = WAVEFORMATEX {
        .wFormatTag = WAVE_FORMAT_EXTENSIBLE,
        .nChannels = CAPTURE_CHANNELS,
        .nSamplesPerSec = CAPTURE_SAMPLE_RATE,
        .nAvgBytesPerSec = CAPTURE_SAMPLE_RATE * CAPTURE_BLOCK_ALIGN,
        .nBlockAlign = CAPTURE_BLOCK_ALIGN,
        .wBitsPerSample = CAPTURE_BITS_PER_SAMPLE,
        .cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX),
    };
    format.Samples.wValidBitsPerSample = CAPTURE_BITS_PER_SAMPLE;
    format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    format.SubFormat = IEEE_FLOAT_SUBTYPE;
    return format;
}

// An open capture stream. Members go in reverse order: the event that the
// client signals outlives the client.
struct Stream {
    UniqueHandle event;
    ComPtr<IAudioClient> client;
    ComPtr<IAudioCaptureClient> capture;
    UINT32 buffer_frames = 0;
};

[[nodiscard]] Result<ComPtr<IAudioClient>> activate_client(AudioSource source)
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(
        __uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), enumerator.put_void());
    if (FAILED(hr))
        return step_error(hr, "Failed to create DeviceEnumerator");
    ComPtr<IMMDevice> device;
    hr = enumerator->GetDefaultAudioEndpoint(static_cast<EDataFlow>(source), eConsole, device.put());
    if (FAILED(hr))
        return step_error(hr, "No audio device found for selected source");
    ComPtr<IAudioClient> client;
    hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.put_void());
    if (FAILED(hr))
        return step_error(hr, "Failed to get audio client");
    return client;
}

[[nodiscard]] Result<void> initialize_client(IAudioClient* client, AudioSource source)
{
    REFERENCE_TIME default_period = 0;
    REFERENCE_TIME minimum_period = 0;
    HRESULT hr = client->GetDevicePeriod(&default_period, &minimum_period);
    if (FAILED(hr))
        return step_error(hr, "Failed to get device period");
    DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM
        | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    if (source == AudioSource::System)
        flags |= AUDCLNT_STREAMFLAGS_LOOPBACK;
    const WAVEFORMATEXTENSIBLE format = capture_format();
    hr = client->Initialize(
        AUDCLNT_SHAREMODE_SHARED, flags, minimum_period, 0, reinterpret_cast<const WAVEFORMATEX*>(&format), nullptr);
    if (FAILED(hr))
        return step_error(hr, "Failed to initialize WASAPI client");
    return {};
}

[[nodiscard]] Result<Stream> open_stream(AudioSource source)
{
    Stream stream;
    auto client = activate_client(source);
    if (!client)
        return std::move(client).error();
    stream.client = std::move(*client);
    if (auto initialized = initialize_client(stream.client.get(), source); !initialized)
        return std::move(initialized).error();

    stream.event = UniqueHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!stream.event)
        return last_error().context("Failed to get event handle");
    HRESULT hr = stream.client->SetEventHandle(stream.event.get());
    if (FAILED(hr))
        return step_error(hr, "Failed to get event handle");
    hr = stream.client->GetBufferSize(&stream.buffer_frames);
    if (FAILED(hr))
        return step_error(hr, "Failed to get buffer size");
    hr = stream.client->GetService(__uuidof(IAudioCaptureClient), stream.capture.put_void());
    if (FAILED(hr))
        return step_error(hr, "Failed to get capture client");
    return stream;
}

std::uint64_t now_ns()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Moves every packet that is ready into the staging queue. A packet
// flagged silent holds no meaningful values and is staged as zeros. Read
// failures end the drain; the next wake tries again.
void drain_packets(IAudioCaptureClient* capture, std::vector<std::uint8_t>& staging)
{
    for (int packet = 0; packet < MAX_PACKETS_PER_WAKE; ++packet) {
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr) != S_OK)
            return;
        const std::size_t bytes = std::size_t { frames } * CAPTURE_BLOCK_ALIGN;
        if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) || !data)
            staging.resize(staging.size() + bytes, 0);
        else
            staging.insert(staging.end(), data, data + bytes);
        capture->ReleaseBuffer(frames);
        if (frames == 0)
            return;
    }
}

// Takes the staged sound into the track, after the silence that keeps the
// track in step with the unpaused time; while paused it is dropped.
void keep_staged(std::vector<std::uint8_t>& staging, bool paused, std::uint64_t unpaused_ns, SilenceFill& fill,
    std::vector<std::uint8_t>& samples)
{
    if (!paused) {
        const std::uint64_t silence = fill.silence_before(unpaused_ns, staging.size() / CAPTURE_BLOCK_ALIGN);
        samples.resize(samples.size() + silence * CAPTURE_BLOCK_ALIGN, 0);
        samples.insert(samples.end(), staging.begin(), staging.end());
    }
    staging.clear();
}

} // namespace

Result<CapturedAudio> capture_audio(const std::atomic<bool>& stop, const std::atomic<bool>& paused, AudioSource source)
{
    // Declared first so that it is left last, after every COM object is released.
    MultithreadedApartment apartment;
    auto opened = open_stream(source);
    if (!opened)
        return std::move(opened).error();
    Stream& stream = *opened;

    std::vector<std::uint8_t> staging;
    staging.reserve(100 * CAPTURE_BLOCK_ALIGN * (1024 + 2 * std::size_t { stream.buffer_frames }));
    if (HRESULT hr = stream.client->Start(); FAILED(hr))
        return step_error(hr, "Failed to start audio stream");
    CapturedAudio captured;
    captured.samples.reserve(SAMPLES_CAPACITY);

    UnpausedClock clock(now_ns());
    SilenceFill fill(CAPTURE_SAMPLE_RATE, FILL_TOLERANCE_FRAMES);
    while (!stop.load()) {
        // A time-out is no error: the loop goes on to test the stop flag.
        WaitForSingleObject(stream.event.get(), EVENT_WAIT_MS);
        drain_packets(stream.capture.get(), staging);
        const bool is_paused = paused.load();
        keep_staged(staging, is_paused, clock.tick(now_ns(), is_paused), fill, captured.samples);
    }

    stream.client->Stop();
    drain_packets(stream.capture.get(), staging);
    const bool is_paused = paused.load();
    const std::uint64_t unpaused_ns = clock.tick(now_ns(), is_paused);
    keep_staged(staging, is_paused, unpaused_ns, fill, captured.samples);
    captured.samples.resize(captured.samples.size() + fill.silence_at_stop(unpaused_ns) * CAPTURE_BLOCK_ALIGN, 0);
    return captured;
}

} // namespace frameloft
