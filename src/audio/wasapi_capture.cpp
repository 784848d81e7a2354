#include "audio/audio_capture.hpp"
#include "audio/silence_fill.hpp"
#include "common/handle.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace frameloft {

namespace {

constexpr DWORD EVENT_WAIT_MS = 100;
// Enough for the device to keep what it captures while the capture thread is
// starved on a busy machine: a full buffer would drop sound.
constexpr REFERENCE_TIME BUFFER_DURATION = 2 * 10'000'000;
// Device timestamps jitter by about a packet (10 ms); a shortfall above this
// is a real gap.
constexpr std::uint64_t FILL_TOLERANCE_FRAMES = CAPTURE_SAMPLE_RATE / 20;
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
    hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, std::max(minimum_period, BUFFER_DURATION), 0,
        reinterpret_cast<const WAVEFORMATEX*>(&format), nullptr);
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

// The device stamps its packets with the performance counter in 100-ns
// units; the recording's instants are steady-clock ones. The offset between
// the two is read once.
std::int64_t performance_counter_ns()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Split to stay within 64 bits.
    return counter.QuadPart / frequency.QuadPart * 1'000'000'000
        + counter.QuadPart % frequency.QuadPart * 1'000'000'000 / frequency.QuadPart;
}

// One packet taken from the device, its frames in the staging queue.
struct StagedPacket {
    std::uint64_t frames;
    // The steady-clock instant of its first frame, when the device stamped it.
    std::optional<std::int64_t> captured_ns;
    // Frames that the device's position says went missing before it.
    std::uint64_t lost_frames;
};

struct Staging {
    std::vector<std::uint8_t> bytes;
    std::vector<StagedPacket> packets;
};

// Takes the device's packets with what says where they belong.
class PacketReader {
public:
    explicit PacketReader(IAudioCaptureClient* capture)
        : capture_(capture)
        , counter_offset_ns_(steady_ns(std::chrono::steady_clock::now()) - performance_counter_ns())
    {
    }

    // Moves every packet that is ready into the staging queue. A packet
    // flagged silent holds no meaningful values and is staged as zeros. Read
    // failures end the drain; the next wake tries again.
    void drain(Staging& staging)
    {
        for (int packet = 0; packet < MAX_PACKETS_PER_WAKE; ++packet) {
            BYTE* data = nullptr;
            UINT32 frames = 0;
            DWORD flags = 0;
            UINT64 position = 0;
            UINT64 counter = 0;
            if (capture_->GetBuffer(&data, &frames, &flags, &position, &counter) != S_OK)
                return;
            const std::size_t bytes = std::size_t { frames } * CAPTURE_BLOCK_ALIGN;
            if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) || !data)
                staging.bytes.resize(staging.bytes.size() + bytes, 0);
            else
                staging.bytes.insert(staging.bytes.end(), data, data + bytes);
            staging.packets.push_back(stage(frames, flags, position, counter));
            capture_->ReleaseBuffer(frames);
            if (frames == 0)
                return;
        }
    }

private:
    StagedPacket stage(UINT32 frames, DWORD flags, UINT64 position, UINT64 counter)
    {
        StagedPacket staged { .frames = frames, .captured_ns = std::nullopt, .lost_frames = 0 };
        if (counter != 0 && !(flags & AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR))
            staged.captured_ns = static_cast<std::int64_t>(counter) * 100 + counter_offset_ns_;
        if ((flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) && next_position_ && position > *next_position_)
            staged.lost_frames = position - *next_position_;
        next_position_ = position + frames;
        return staged;
    }

    IAudioCaptureClient* capture_;
    std::int64_t counter_offset_ns_;
    std::optional<UINT64> next_position_;
};

// The track being recorded, on the recording's clock from frame 0's instant.
class Track {
public:
    explicit Track(std::int64_t origin_ns)
        : origin_ns_(origin_ns)
        , fill_(CAPTURE_SAMPLE_RATE, FILL_TOLERANCE_FRAMES)
    {
        samples.reserve(SAMPLES_CAPACITY);
    }

    // Takes the staged sound into the track, each packet where the device
    // captured it, paused time left out; what the device captured while
    // paused is dropped. A packet without a timestamp goes by the pause state
    // at the drain.
    void keep(Staging& staging, const PauseTimeline& pauses)
    {
        std::size_t offset = 0;
        for (const StagedPacket& packet : staging.packets) {
            const std::size_t bytes = packet.frames * CAPTURE_BLOCK_ALIGN;
            if (packet.captured_ns ? !pauses.paused_at(*packet.captured_ns) : !pauses.paused())
                add(packet, pauses, staging.bytes.data() + offset, bytes);
            offset += bytes;
        }
        staging.bytes.clear();
        staging.packets.clear();
    }

    // Pads or cuts the track to the instant the stop was asked for.
    void end(std::int64_t stop_ns, const PauseTimeline& pauses)
    {
        samples.resize(fill_.length_at_stop(recording_ns(stop_ns, pauses)) * CAPTURE_BLOCK_ALIGN, 0);
    }

    std::vector<std::uint8_t> samples;

private:
    std::int64_t recording_ns(std::int64_t instant_ns, const PauseTimeline& pauses) const
    {
        return instant_ns - origin_ns_ - pauses.paused_before(instant_ns);
    }

    void add(const StagedPacket& packet, const PauseTimeline& pauses, const std::uint8_t* data, std::size_t bytes)
    {
        const SilenceFill::Placement placement = packet.captured_ns
            ? fill_.place(recording_ns(*packet.captured_ns, pauses), packet.frames)
            : fill_.follow(packet.lost_frames, packet.frames);
        const auto retract_at
            = samples.begin() + static_cast<std::ptrdiff_t>(placement.retract_at * CAPTURE_BLOCK_ALIGN);
        samples.erase(retract_at, retract_at + static_cast<std::ptrdiff_t>(placement.retract * CAPTURE_BLOCK_ALIGN));
        samples.resize(samples.size() + placement.silence * CAPTURE_BLOCK_ALIGN, 0);
        const std::size_t skipped = std::min<std::size_t>(placement.skip * CAPTURE_BLOCK_ALIGN, bytes);
        samples.insert(samples.end(), data + skipped, data + bytes);
    }

    std::int64_t origin_ns_;
    SilenceFill fill_;
};

} // namespace

Result<CapturedAudio> capture_audio(const CaptureControl& control, AudioSource source, const CaptureTiming& timing)
{
    // Declared first so that it is left last, after every COM object is released.
    MultithreadedApartment apartment;
    auto opened = open_stream(source);
    if (!opened)
        return std::move(opened).error();
    Stream& stream = *opened;

    // Sized for one wake, which takes what the device's buffer held; the
    // queue grows in a wake that takes more.
    Staging staging;
    staging.bytes.reserve(std::size_t { stream.buffer_frames } * CAPTURE_BLOCK_ALIGN);
    if (HRESULT hr = stream.client->Start(); FAILED(hr))
        return step_error(hr, "Failed to start audio stream");
    PacketReader reader(stream.capture.get());
    Track track(steady_ns(timing.origin));
    // The pauses are read after the drain: a change not seen yet came after
    // everything drained.
    const auto take = [&] {
        reader.drain(staging);
        track.keep(staging, control.pauses.read());
    };
    while (!control.stop.load()) {
        // A time-out is no error: the loop goes on to test the stop flag.
        WaitForSingleObject(stream.event.get(), EVENT_WAIT_MS);
        if (timing.before_drain)
            timing.before_drain();
        take();
    }

    stream.client->Stop();
    take();
    track.end(control.stop_at_ns.load(), control.pauses.read());
    CapturedAudio captured;
    captured.samples = std::move(track.samples);
    return captured;
}

} // namespace frameloft
