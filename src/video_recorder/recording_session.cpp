#include "audio/audio_capture.hpp"
#include "capture/frame_grabber.hpp"
#include "common/files.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "gif/gif_encoder.hpp"
#include "hand_over/hand_over.hpp"
#include "settings/settings.hpp"
#include "upload/upload_client.hpp"
#include "video_encoder/video_encoder.hpp"
#include "video_recorder/control_bar.hpp"
#include "video_recorder/frame_writer.hpp"
#include "video_recorder/precise_sleep.hpp"
#include "video_recorder/progress_window.hpp"
#include "video_recorder/recording_dir.hpp"
#include "video_recorder/recording_flags.hpp"
#include "video_recorder/recording_format.hpp"
#include "video_recorder/sound_tracks.hpp"
#include "video_recorder/video_recorder.hpp"

#include <windows.h>

#include <chrono>
#include <optional>

namespace frameloft {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto START_DELAY = 50ms;
constexpr auto PAUSE_POLL = 30ms;
constexpr auto COMPLETE_HOLD = 250ms;

bool key_down(int key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void repaint_control_bar()
{
    if (HWND bar = control_bar_window.load())
        InvalidateRect(bar, nullptr, FALSE);
}

// Writes a capture's WAV when the sound is on, else drops it; true when a file was written.
bool end_sound(std::optional<AudioCapture>& capture, bool sound_on, const std::string& path)
{
    if (!capture)
        return false;
    AudioCapture ending = std::move(*capture);
    capture.reset();
    if (!sound_on)
        return false; // released unfinished: its thread stops and its samples go
    const auto written = finish_audio_wav(std::move(ending), path);
    return written.ok() && *written;
}

std::optional<AudioCapture> start_sound(bool enabled, AudioSource source, Clock::time_point frame_zero)
{
    if (!enabled)
        return std::nullopt;
    auto capture = spawn_audio_capture(source, { .origin = frame_zero });
    if (!capture)
        return std::nullopt;
    return std::move(*capture);
}

// One recording, from its folder to the hand-over. Members are released in
// reverse order: the folder goes last, after everything that writes into it.
class Session {
public:
    Session(int32_t x, int32_t y, const Config& config, const RecordingOptions& options, AppSettings settings,
        std::string folder)
        : x_(x)
        , y_(y)
        , config_(config)
        , options_(options)
        , settings_(std::move(settings))
        , folder_(std::move(folder))
        , video_path_(join_path(folder_.path(), "video_stream.mp4"))
        , output_path_(join_path(folder_.path(), "output.mp4"))
        , sys_wav_(join_path(folder_.path(), "sys.wav"))
        , mic_wav_(join_path(folder_.path(), "mic.wav"))
        , fps_(frame_rate(settings_.video.max_fps))
        , interval_(frame_interval_ns(fps_))
        , max_frames_(options.max_frames ? options.max_frames : uint64_t { options.max_seconds } * fps_)
    {
    }

    Result<void> run(int32_t width, int32_t height)
    {
        try {
            return record(width, height);
        } catch (...) {
            // The folder is removed as the exception leaves the session: an
            // encoder still running would keep its file, and so the folder.
            stop_encoder();
            throw;
        }
    }

private:
    Result<void> record(int32_t width, int32_t height)
    {
        const PixelSize out = output_size(width, height, resolution_box(settings_.video.max_resolution));
        auto grabber = FrameGrabber::create(
            x_, y_, width, height, static_cast<int32_t>(out.width), static_cast<int32_t>(out.height));
        if (!grabber)
            return std::move(grabber).error();
        grabber_.emplace(std::move(*grabber));
        settle_mode(out);

        bar_thread_ = start_control_bar(x_, y_);
        // The one instant that frame 0 and the first sample of each sound
        // track stand for, so that sound and picture start together.
        const Clock::time_point frame_zero = Clock::now();
        system_sound_ = start_sound(settings_.video.record_system_audio, AudioSource::System, frame_zero);
        mic_sound_ = start_sound(settings_.video.record_mic_audio, AudioSource::Microphone, frame_zero);

        capture_loop(frame_zero);
        const auto [system_track, mic_track] = end_capture();
        // Frames grabbed that the encoder never took are a failed encoding,
        // which finishing reports; with none grabbed nothing was recorded.
        if (frames_grabbed_ == 0)
            return {};
        return process(system_track, mic_track);
    }

    void stop_encoder()
    {
        if (!encoder_)
            return;
        stop_video_encoder(*encoder_);
        // Once the encoder has ended, a frame still being written fails at once.
        writer_.reset();
    }

    void settle_mode(PixelSize out)
    {
        ffmpeg_ = find_ffmpeg();
        if (ffmpeg_)
            encoder_ = start_video_encoder(*ffmpeg_, out.width, out.height, fps_, video_path_);
        if (encoder_)
            writer_.emplace(*encoder_);
        else
            gif_.emplace(GifEncoderOptions { .raw_backlog_bytes = options_.gif_raw_backlog_bytes });
    }

    // Grabs a frame per pass at the frame rate until the stop flag, Esc or
    // Enter, the limit of unpaused time or the limit of frames.
    void capture_loop(Clock::time_point frame_zero)
    {
        bool running = true;
        bool last_paused = false;
        uint32_t last_seconds_left = options_.max_seconds;
        Clock::duration elapsed {};
        Clock::time_point reference = frame_zero;
        Clock::time_point deadline = frame_zero;

        while (running && !recording_stop.load()) {
            if (key_down(VK_ESCAPE) || key_down(VK_RETURN)) {
                recording_stop.exchange(true);
                break;
            }
            const bool paused = recording_paused.load();
            if (paused != last_paused) {
                forward_pause(paused);
                repaint_control_bar();
                last_paused = paused;
            }
            if (paused) {
                // Paused time is not counted: the reference moves with each pass.
                const auto t = Clock::now();
                deadline = t;
                precise_sleep(PAUSE_POLL);
                reference = t;
                continue;
            }

            const auto t = Clock::now();
            if (t > reference)
                elapsed += t - reference;
            reference = t;
            const uint64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
            const uint32_t seconds_left
                = seconds >= options_.max_seconds ? 0 : options_.max_seconds - static_cast<uint32_t>(seconds);
            if (seconds_left != last_seconds_left) {
                recording_seconds_left.store(seconds_left, std::memory_order_release);
                repaint_control_bar();
                last_seconds_left = seconds_left;
            }

            take_frame();
            if (options_.frame_observer)
                options_.frame_observer(frame_count_);
            pace(deadline);
            running = seconds < options_.max_seconds && frame_count_ < max_frames_;
        }
    }

    void forward_pause(bool paused)
    {
        for (auto* capture : { &system_sound_, &mic_sound_ })
            if (*capture)
                (*capture)->set_paused(paused);
    }

    // A frame that cannot be grabbed or written is lost, not retried.
    void take_frame()
    {
        if (writer_) {
            if (auto frame = grabber_->grab_frame()) {
                ++frames_grabbed_;
                writer_->submit(*frame);
            }
            // The limit counts frames written whole: wait for those in flight.
            if (writer_->submitted() >= max_frames_)
                writer_->drain();
            frame_count_ = writer_->written();
            return;
        }
        auto frame = grabber_->grab_frame_rgba();
        if (!frame)
            return;
        frame_count_ = ++frames_grabbed_;
        if (gif_error_)
            return;
        // The GIF encoder's threads take the frame while the capture goes on,
        // so that a long recording does not hold every raw frame.
        auto added = gif_->add_frame(std::move(*frame), gif_frame_delay_ms(fps_));
        if (!added)
            gif_error_.emplace(std::move(added).error());
    }

    // A late pass moves the schedule instead of producing catch-up frames.
    void pace(Clock::time_point& deadline)
    {
        deadline += std::chrono::nanoseconds(interval_);
        const auto t = Clock::now();
        if (deadline > t)
            precise_sleep(deadline - t);
        else
            deadline = t;
    }

    struct Tracks {
        bool system;
        bool mic;
    };

    Tracks end_capture()
    {
        close_control_bar();
        if (writer_) {
            writer_->drain();
            frame_count_ = writer_->written();
            writer_.reset();
        }
        const bool sound_on = recording_sound_on.load();
        const bool system = end_sound(system_sound_, sound_on, sys_wav_);
        const bool mic = end_sound(mic_sound_, sound_on, mic_wav_);
        return { system, mic };
    }

    void progress(std::string_view text, uint32_t percent)
    {
        update_progress(state_, text, percent);
        if (options_.progress_observer)
            options_.progress_observer(text, percent);
    }

    Result<void> process(bool system_track, bool mic_track)
    {
        state_ = make_processing_state("Processing recording...", 5);
        ProgressWindowGuard close_on_exit(state_);
        if (options_.progress_observer)
            options_.progress_observer("Processing recording...", 5);
        show_processing_overlay(state_);

        auto encoded = encoder_ ? finish_mp4(system_track, mic_track) : finish_gif();
        if (!encoded)
            return std::move(encoded).error();

        progress("Uploading...", 75);
        const auto link = upload_file(encoded->bytes, encoded->extension, encoded->content_type, config_);
        if (!link)
            return link.error();

        progress("Complete!", 100);
        precise_sleep(COMPLETE_HOLD);
        close_processing_overlay(state_);
        hand_over_link(*link, settings_.general);
        return {};
    }

    struct Encoded {
        std::string bytes;
        const char* extension;
        const char* content_type;
    };

    Result<Encoded> finish_gif()
    {
        if (gif_error_)
            return std::move(*gif_error_).context("Failed to encode GIF frame");
        auto gif = gif_->finish(
            [this](size_t index, size_t count) { progress("Encoding GIF...", gif_encoding_percent(index, count)); });
        gif_.reset();
        if (!gif)
            return std::move(gif).error().context("Failed to encode GIF frame");
        return Encoded { std::string(gif->begin(), gif->end()), "gif", "image/gif" };
    }

    Result<Encoded> finish_mp4(bool system_track, bool mic_track)
    {
        progress("Finalizing video...", 15);
        auto finished = finish_video_encoder(*encoder_);
        encoder_.reset();
        if (!finished)
            return std::move(finished).error();

        const std::optional<std::string> system
            = usable_wav(system_track, sys_wav_) ? std::optional(sys_wav_) : std::nullopt;
        const std::optional<std::string> mic = usable_wav(mic_track, mic_wav_) ? std::optional(mic_wav_) : std::nullopt;
        std::string upload_path = video_path_;
        if (system || mic) {
            progress("Muxing audio...", 45);
            auto muxed = mux_audio(video_path_, system, mic, output_path_, *ffmpeg_);
            if (!muxed)
                return std::move(muxed).error();
            upload_path = output_path_;
        }

        progress("Preparing upload...", 65);
        auto bytes = read_file(upload_path);
        if (!bytes)
            return std::move(bytes).error().context("Failed to read encoded MP4");
        return Encoded { std::move(*bytes), "mp4", "video/mp4" };
    }

    int32_t x_;
    int32_t y_;
    const Config& config_;
    const RecordingOptions& options_;
    AppSettings settings_;
    RecordingDirGuard folder_;
    std::string video_path_, output_path_, sys_wav_, mic_wav_;
    uint32_t fps_;
    int64_t interval_;
    uint64_t max_frames_;

    std::optional<FrameGrabber> grabber_;
    // Held from the lookup to the session's end, past the mux, its last run.
    std::optional<HeldProgram> ffmpeg_;
    std::optional<VideoEncoder> encoder_;
    std::optional<FrameWriter> writer_;
    // Closes the bar also when an exception leaves the session.
    ControlBarThread bar_thread_;
    std::optional<AudioCapture> system_sound_;
    std::optional<AudioCapture> mic_sound_;
    std::optional<GifEncoder> gif_;
    std::optional<Error> gif_error_;
    uint64_t frames_grabbed_ = 0;
    // The frames kept: in MP4 mode those that the encoder took whole.
    uint64_t frame_count_ = 0;
    ProcessingState state_;
};

} // namespace

Result<void> record_video(
    int32_t x, int32_t y, int32_t width, int32_t height, const Config& config, const RecordingOptions& options)
{
    if (width < 1 || height < 1)
        return {};
    precise_sleep(START_DELAY);
    AppSettings settings = load_settings();

    recording_sound_on.exchange(read_sound_switch());
    recording_paused.exchange(false);
    recording_stop.exchange(false);
    recording_seconds_left.exchange(options.max_seconds);

    auto folder = create_recording_dir();
    if (!folder)
        return std::move(folder).error();
    Session session(x, y, config, options, std::move(settings), std::move(*folder));
    return session.run(width, height);
}

} // namespace frameloft
