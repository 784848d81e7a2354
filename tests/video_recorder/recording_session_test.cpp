#include "session_fixture.hpp"

#include "capture/pixels.hpp"
#include "common/files.hpp"
#include "common/utf.hpp"
#include "ffmpeg_decoder.hpp"
#include "gif/gif_encoder.hpp"
#include "gif_structure.hpp"
#include "media_probe.hpp"
#include "overlay/xdotool.hpp"
#include "stand_in.hpp"
#include "support/running_processes.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "upload/upload_client.hpp"
#include "video_recorder/recording_flags.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace frameloft::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr RECT REGION = AnimatedWindow::SCREEN_RECT; // 400 × 300: recorded unscaled

// The window's quarter colours where the frame shows them; lossy codecs may move each channel a little.
void expect_quarters(const RgbaImage& frame, int tolerance)
{
    ASSERT_EQ(frame.width, 400u);
    ASSERT_EQ(frame.height, 300u);
    const uint32_t points[4][2] = { { 50, 40 }, { 350, 40 }, { 50, 260 }, { 350, 260 } };
    for (int i = 0; i < 4; ++i) {
        const Rgba seen = rgba_at(frame, points[i][0], points[i][1]);
        const Rgba want = opaque(AnimatedWindow::QUARTERS[i]);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int { seen[c] } - int { want[c] }), tolerance)
                << "quarter " << i << " channel " << c << ": " << int { seen[c] } << " for " << int { want[c] };
    }
}

// Esc held down anywhere (long enough for GetAsyncKeyState to see it).
std::string hold_escape_until_stopped()
{
    if (auto failure = xdotool({ "keydown", "Escape" }); !failure.empty())
        return failure;
    const bool stopped = wait_until([] { return recording_stop.load(); });
    const bool seen_here = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
    if (auto failure = xdotool({ "keyup", "Escape" }); !failure.empty())
        return failure;
    return stopped ? "" : std::string("the recording never saw Esc; held here: ") + (seen_here ? "yes" : "no");
}

// Never more frames than the capture time holds at the frame rate (no
// duplicates, no catch-up bursts), and not far fewer: a loaded machine grabs
// more slowly than the frame rate, but never this slowly.
void expect_frames_for(size_t frames, int fps, double seconds)
{
    EXPECT_LE(frames, static_cast<size_t>(fps * seconds + 3)) << seconds << " s";
    EXPECT_GE(frames, static_cast<size_t>(4 * seconds)) << seconds << " s";
}

// When the encoder took its first frame, and how many it had taken by then:
// its start-up on a busy machine is no capture time.
class FirstFrame {
public:
    RecordingOptions options()
    {
        return { .frame_observer = [this](uint64_t frames) {
            if (frames > 0 && !seen_.load()) {
                frames_.store(frames);
                at_.store(Clock::now().time_since_epoch().count());
                seen_.store(true);
            }
        } };
    }
    // Seconds since the first frame; 0 before it.
    double seconds() const
    {
        if (!seen_.load())
            return 0;
        return std::chrono::duration<double>(Clock::now() - Clock::time_point(Clock::duration(at_.load()))).count();
    }
    uint64_t frames() const { return frames_.load(); }

private:
    std::atomic<uint64_t> frames_ { 0 };
    std::atomic<Clock::rep> at_ { 0 };
    std::atomic<bool> seen_ { false };
};

const std::vector<ProgressStep> MP4_STEPS = {
    { "Processing recording...", 5 },
    { "Finalizing video...", 15 },
    { "Preparing upload...", 65 },
    { "Uploading...", 75 },
    { "Complete!", 100 },
};

// The stand-in's runs, for a failure message.
std::string stand_in_runs(const StandIn& stand_in)
{
    std::string text = "stand-in runs:";
    for (const StandInCall& call : stand_in.calls())
        text += "\n  " + call.command_line + " (input bytes: " + call.input_bytes + ")";
    return text;
}

// Checks what every successful upload leaves: the link handed over only after "Complete!".
void expect_handed_over(const RecordingOutcome& outcome, const std::string& link, const CapturedBrowser& browser)
{
    EXPECT_TRUE(outcome.folder_seen);
    EXPECT_TRUE(recording_folders().empty()) << "the recording's folder is left behind";
    EXPECT_NE(outcome.clipboard_at_complete, link);
    EXPECT_EQ(outcome.browser_at_complete, std::vector<std::string> {}) << "the link was opened before \"Complete!\"";
    EXPECT_EQ(clipboard_text(), link);
    // Wine hands the clipboard to X a moment after it changed.
    EXPECT_TRUE(wait_until([&] { return linux_clipboard_text() == link; })) << linux_clipboard_text().value_or("none");
    // The recording has returned: every launch it asked for has started, a second one too.
    EXPECT_EQ(browser.links_launched_so_far(), std::vector<std::string> { link });
}

TEST_F(RecordingSession, EmptyRectangleDoesNothing)
{
    const RECT rectangles[] = { { 10, 10, 10, 50 }, { 10, 10, 50, 10 }, { 10, 10, 5, 50 }, { 10, 10, 50, -3 } };
    for (const RECT& r : rectangles) {
        const auto result = record_video(r.left, r.top, r.right - r.left, r.bottom - r.top, config);
        EXPECT_TRUE(result.ok());
    }
    EXPECT_EQ(read_bytes(app_data.file("settings.json")), "<missing>"); // no settings read
    EXPECT_TRUE(recording_folders().empty());
    EXPECT_EQ(request_count(), 0u);
}

TEST_F(RecordingSession, Mp4StoppedByEscIsUploadedAndHandedOver)
{
    use_ffmpeg_folder(real_ffmpeg_folder());
    save(VideoSettings { .max_resolution = "800x800", .max_fps = 30, .record_system_audio = true });
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    CapturedBrowser browser;
    ASSERT_TRUE(browser.ready());

    FirstFrame first;
    RecordingRun run(REGION, config, first.options(), &browser);
    ASSERT_NE(run.wait_for_bar(), nullptr);
    ASSERT_TRUE(wait_until([&] { return first.seconds() >= 2; }, 60s));
    ASSERT_EQ(hold_escape_until_stopped(), "");
    const double seconds = first.seconds();

    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();
    // The system sound cannot be captured here: its track is left out.
    EXPECT_EQ(outcome.steps, MP4_STEPS);

    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    const auto requests = service->requests();
    EXPECT_NE(requests[0].body.find(R"("content_type":"video/mp4","extension":"mp4")"), std::string::npos);
    TempFolder temp;
    write_bytes(temp / "upload.mp4", *bytes);
    std::string problem;
    const auto media = probe_media(real_ffmpeg(), temp / "upload.mp4", problem);
    ASSERT_TRUE(media.has_value()) << problem;
    EXPECT_EQ(media->video_codec, "h264");
    EXPECT_EQ(media->width, 400u);
    EXPECT_EQ(media->height, 300u);
    EXPECT_EQ(media->fps, 30);
    EXPECT_EQ(media->audio_codec, "");
    expect_frames_for(media->video_frames - first.frames(), 30, seconds);
    expect_quarters(media->first_frame, 24);

    expect_handed_over(outcome, service->base_url() + "/files/upload-1.mp4", browser);
}

TEST_F(RecordingSession, Mp4StoppedByTheBarsStopAtSixtyFrames)
{
    use_ffmpeg_folder(real_ffmpeg_folder());
    save(VideoSettings { .max_resolution = "800x800", .max_fps = 60, .record_system_audio = false }, true, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");

    FirstFrame first;
    RecordingRun run(REGION, config, first.options(), nullptr);
    HWND bar = run.wait_for_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(wait_until([&] { return first.seconds() >= 2; }, 60s));
    ASSERT_EQ(bar_click(bar, 200, 20), "");
    ASSERT_TRUE(wait_until([] { return recording_stop.load(); }));
    const double seconds = first.seconds();

    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();
    EXPECT_EQ(outcome.steps, MP4_STEPS);
    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    TempFolder temp;
    write_bytes(temp / "upload.mp4", *bytes);
    std::string problem;
    const auto media = probe_media(real_ffmpeg(), temp / "upload.mp4", problem);
    ASSERT_TRUE(media.has_value()) << problem;
    EXPECT_EQ(media->video_codec, "h264");
    EXPECT_EQ(media->fps, 60);
    expect_frames_for(media->video_frames - first.frames(), 60, seconds);
    expect_quarters(media->first_frame, 24);
    EXPECT_EQ(clipboard_text(), service->base_url() + "/files/upload-1.mp4");
    EXPECT_TRUE(recording_folders().empty());
}

TEST_F(RecordingSession, GifOfFourFramesFollowsTheProgressTable)
{
    use_ffmpeg_folder(std::nullopt);
    save(VideoSettings { .max_fps = 30, .record_system_audio = false });
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    CapturedBrowser browser;
    ASSERT_TRUE(browser.ready());

    RecordingRun run(REGION, config, { .max_frames = 4 }, &browser);
    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();
    const std::vector<ProgressStep> steps = {
        { "Processing recording...", 5 },
        { "Encoding GIF...", 10 },
        { "Encoding GIF...", 25 },
        { "Encoding GIF...", 40 },
        { "Encoding GIF...", 55 },
        { "Uploading...", 75 },
        { "Complete!", 100 },
    };
    EXPECT_EQ(outcome.steps, steps);

    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    const std::vector<uint8_t> gif(bytes->begin(), bytes->end());
    std::string problem;
    const auto structure = read_gif_structure(gif, problem);
    ASSERT_TRUE(structure.has_value()) << problem;
    EXPECT_EQ(structure->signature, "GIF89a");
    EXPECT_EQ(structure->width, 400);
    EXPECT_EQ(structure->height, 300);
    EXPECT_EQ(structure->loop_count, 0);
    ASSERT_EQ(structure->frames.size(), 4u);
    for (const auto& frame : structure->frames) {
        EXPECT_EQ(frame.delay, 3);
        EXPECT_EQ(frame.disposal, 2);
    }
    const auto decoded = decode_with_ffmpeg(gif, 400, 300, problem);
    ASSERT_TRUE(decoded.has_value()) << problem;
    ASSERT_EQ(decoded->frames.size(), 4u);
    expect_quarters(decoded->frames[0], 0);

    expect_handed_over(outcome, service->base_url() + "/files/upload-1.gif", browser);
}

TEST_F(RecordingSession, GifAtSixtyFramesASecondHasOneHundredthDelays)
{
    use_ffmpeg_folder(std::nullopt);
    save(VideoSettings { .max_fps = 60, .record_system_audio = false }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");

    RecordingRun run(REGION, config, { .max_frames = 3 }, nullptr);
    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();
    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    std::string problem;
    const auto structure = read_gif_structure({ bytes->begin(), bytes->end() }, problem);
    ASSERT_TRUE(structure.has_value()) << problem;
    ASSERT_EQ(structure->frames.size(), 3u);
    for (const auto& frame : structure->frames)
        EXPECT_EQ(frame.delay, 1);
}

TEST_F(RecordingSession, StopBeforeTheFirstFrameUploadsNothing)
{
    use_ffmpeg_folder(std::nullopt);
    save(VideoSettings { .record_system_audio = false });
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    ASSERT_EQ(xdotool({ "keydown", "Escape" }), "");
    const bool held = wait_until([] { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; });
    std::vector<ProgressStep> steps;
    const auto result = held ? record_video(100, 150, 400, 300, config,
                            { .progress_observer =
                                    [&](std::string_view text, uint32_t percent) {
                                        steps.push_back({ std::string(text), percent });
                                    } })
                             : Result<void>(Error("Esc never showed as held"));
    ASSERT_EQ(xdotool({ "keyup", "Escape" }), "");
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(FindWindowW(L"FrameloftProcessingOverlay", nullptr), nullptr);
    EXPECT_EQ(request_count(), 0u);
    EXPECT_TRUE(recording_folders().empty());
    EXPECT_TRUE(recording_stop.load());
}

TEST_F(RecordingSession, FailingUploadClosesTheProgressWindowAndReturnsItsError)
{
    use_ffmpeg_folder(std::nullopt);
    save(VideoSettings { .record_system_audio = false });
    service->script("/api/upload", { .status = 500, .body = "oops", .content_type = "text/plain" });
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    const std::string before = clipboard_text().value_or("");

    RecordingRun run(REGION, config, { .max_frames = 2 }, nullptr);
    const RecordingOutcome outcome = run.finish();
    ASSERT_FALSE(outcome.result.ok());
    const auto direct = upload_file("x", "gif", "image/gif", config);
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(outcome.result.error().chain(), direct.error().chain());
    EXPECT_EQ(outcome.result.error().text(), "Upload request rejected (500 Internal Server Error): oops");
    ASSERT_FALSE(outcome.steps.empty());
    EXPECT_EQ(outcome.steps.back(), (ProgressStep { "Uploading...", 75 }));
    EXPECT_TRUE(processing_window_gone());
    EXPECT_TRUE(outcome.folder_seen);
    EXPECT_TRUE(recording_folders().empty());
    EXPECT_EQ(clipboard_text().value_or(""), before);
}

TEST_F(RecordingSession, EncoderFailureGivesItsWholeErrorOutput)
{
    StandIn stand_in;
    stand_in.behave("lavfi 1\nrawvideo 1 [libx264 @ 01] broken\\n  detail \\xFF \\n\n");
    use_ffmpeg_folder(stand_in.folder());
    save(VideoSettings { .record_system_audio = false });
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");

    RecordingRun run(REGION, config, { .max_frames = 5 }, nullptr);
    const RecordingOutcome outcome = run.finish();
    ASSERT_FALSE(outcome.result.ok());
    EXPECT_EQ(outcome.result.error().text(),
        "ffmpeg (libx264) failed with error:\n[libx264 @ 01] broken\n  detail \xEF\xBF\xBD \n");
    EXPECT_EQ(outcome.steps.back(), (ProgressStep { "Finalizing video...", 15 }));
    EXPECT_EQ(request_count(), 0u);
    EXPECT_TRUE(outcome.folder_seen);
    EXPECT_TRUE(recording_folders().empty());
    EXPECT_TRUE(processing_window_gone());
}

// The ffmpeg.exe that a recording found stays held until the recording is over,
// past its last run: here the encoder has ended and the upload is next.
TEST_F(RecordingSession, NobodyCanPutAnotherFfmpegInPlaceBeforeItsLastRunIsOver)
{
    const StandIn stand_in;
    TempFolder place;
    const std::wstring ffmpeg = to_wide(place / "ffmpeg.exe");
    ASSERT_TRUE(CopyFileW(to_wide(stand_in.path()).c_str(), ffmpeg.c_str(), TRUE));
    use_ffmpeg_folder(place.path());
    save(VideoSettings { .record_system_audio = false }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");

    // Moving it away is the first step of putting another program in its place.
    const std::wstring moved = to_wide(place / "moved.exe");
    const auto move_away = [&] { return MoveFileExW(ffmpeg.c_str(), moved.c_str(), 0) != FALSE; };
    std::atomic<bool> tried { false };
    std::atomic<bool> moved_away { false };
    RecordingOptions options { .max_frames = 5 };
    options.progress_observer = [&](std::string_view text, uint32_t) {
        if (text == "Preparing upload...") {
            moved_away = move_away();
            tried = true;
        }
    };
    RecordingRun run(REGION, config, options, nullptr);
    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(tried) << "steps " << ::testing::PrintToString(outcome.steps);
    EXPECT_FALSE(moved_away) << "ffmpeg.exe was moved away while the recording ran";
    EXPECT_TRUE(move_away()) << "still held after the recording";
}

// In MP4 mode ffmpeg.exe holds its file in the recording's folder open until
// it ends: the folder goes only if the session waits for that.
TEST_F(RecordingSession, ExceptionOutOfTheCaptureClosesTheBarAndRemovesTheFolder)
{
    const struct {
        const char* mode;
        std::optional<std::string> ffmpeg_folder;
    } cases[] = { { "GIF", std::nullopt }, { "MP4", real_ffmpeg_folder() } };
    save(VideoSettings { .record_system_audio = false }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        use_ffmpeg_folder(c.ffmpeg_folder);
        // As when the memory for a frame cannot be had, once the bar is up.
        const RecordingOptions options { .max_seconds = 20, .frame_observer = [](uint64_t frames) {
                                            if (frames >= 3 && control_bar_window.load())
                                                throw std::bad_alloc();
                                        } };
        RecordingRun run(REGION, config, options, nullptr);
        const RecordingOutcome outcome = run.finish();
        ASSERT_FALSE(outcome.result.ok());
        EXPECT_EQ(outcome.result.error().text(), "threw: std::bad_alloc");
        EXPECT_TRUE(recording_folders().empty()) << "the recording's folder is left behind";
        EXPECT_EQ(started_processes(GetCurrentProcessId(), L"ffmpeg.exe"), std::vector<DWORD> {})
            << "ffmpeg.exe still runs";
        EXPECT_TRUE(control_bar_gone());
        EXPECT_TRUE(recording_stop.load());
        EXPECT_TRUE(outcome.steps.empty());
        EXPECT_EQ(request_count(), 0u);
    }
}

// Each way the MP4 side can fail after the capture, with the text the caller shows.
TEST_F(RecordingSession, Mp4FailuresGiveTheirTexts)
{
    TempFolder missing;
    const auto unreadable = read_file(missing / "video_stream.mp4");
    ASSERT_FALSE(unreadable.ok());
    struct Case {
        const char* name;
        const char* behaviour; // of the stand-in ffmpeg.exe
        std::string failure;
        ProgressStep last_step;
    };
    const Case cases[] = {
        // It writes no file: there is nothing to read back.
        { "no MP4 written", "lavfi 1\nrawvideo 0\n", "Failed to read encoded MP4: " + unreadable.error().text(),
            { "Preparing upload...", 65 } },
        // It takes two frames, then dies: later frames are lost, the capture goes on to its limit.
        { "dies after two frames", "lavfi 1\nrawvideo 3@960000 [libx264 @ 02] died\\n\n",
            "ffmpeg (libx264) failed with error:\n[libx264 @ 02] died\n", { "Finalizing video...", 15 } },
        // It dies before the first frame: the frames grabbed are all lost, which is no empty recording.
        { "dies at once", "lavfi 1\nrawvideo 3@0 gone\n", "ffmpeg (libx264) failed with error:\ngone",
            { "Finalizing video...", 15 } },
    };
    save(VideoSettings { .max_fps = 30, .record_system_audio = false }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn stand_in;
        stand_in.behave(c.behaviour);
        use_ffmpeg_folder(stand_in.folder());
        service->clear_requests();
        std::atomic<uint64_t> frames { 0 };
        RecordingOptions options { .max_seconds = 2 };
        options.frame_observer = [&](uint64_t kept) { frames.store(kept); };

        RecordingRun run(REGION, config, options, nullptr);
        const RecordingOutcome outcome = run.finish();
        ASSERT_FALSE(outcome.result.ok()) << "steps " << ::testing::PrintToString(outcome.steps) << ", frames "
                                          << frames.load() << ", " << stand_in_runs(stand_in);
        EXPECT_EQ(outcome.result.error().text(), c.failure);
        ASSERT_FALSE(outcome.steps.empty());
        EXPECT_EQ(outcome.steps.back(), c.last_step);
        EXPECT_TRUE(outcome.folder_seen);
        if (std::string(c.behaviour).find('@') != std::string::npos) {
            // A write that fails does not end the capture: it runs to its time
            // limit (a capture whose writes succeed may reach its frame limit first).
            EXPECT_EQ(recording_seconds_left.load(), 0u);
            EXPECT_LE(frames.load(), 3u) << "frames counted that the encoder never took";
        }
        EXPECT_EQ(request_count(), 0u);
        EXPECT_TRUE(recording_folders().empty());
        EXPECT_TRUE(processing_window_gone());
        EXPECT_TRUE(control_bar_gone());
    }
}

TEST_F(RecordingSession, PauseStopsCountdownAndFramesUntilResumed)
{
    use_ffmpeg_folder(std::nullopt);
    save(VideoSettings { .max_fps = 30, .record_system_audio = false }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");

    const auto started = Clock::now();
    RecordingRun run(REGION, config, { .max_seconds = 2 }, nullptr);
    HWND bar = run.wait_for_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar_click(bar, 130, 20), "");
    ASSERT_TRUE(wait_until([] { return recording_paused.load(); }));
    const uint32_t left_at_pause = recording_seconds_left.load();
    // Paused for longer than the whole limit: the recording must still be running afterwards.
    const auto paused_at = Clock::now();
    wait_until([&] { return Clock::now() - paused_at > 2500ms || recording_stop.load(); }, 10s);
    EXPECT_FALSE(recording_stop.load()) << "paused time was counted";
    EXPECT_EQ(recording_seconds_left.load(), left_at_pause);
    ASSERT_EQ(bar_click(bar, 130, 20), "");

    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();
    EXPECT_GT(Clock::now() - started, 4500ms);
    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    std::string problem;
    const auto structure = read_gif_structure({ bytes->begin(), bytes->end() }, problem);
    ASSERT_TRUE(structure.has_value()) << problem;
    // At most 2 s of frames at 30 a second (the frame limit): none while paused.
    EXPECT_LE(structure->frames.size(), 60u);
    EXPECT_GE(structure->frames.size(), 20u);
    EXPECT_LE(recording_seconds_left.load(), 1u);
}

// The most working set seen while it ran, polled on a thread of its own, so
// that what earlier tests of the process used does not count.
class WorkingSetPeak {
public:
    WorkingSetPeak()
        : before_(working_set())
        , poller_([this] {
            while (!stop_.load()) {
                peak_.store(std::max(peak_.load(), working_set()));
                Sleep(5);
            }
        })
    {
    }
    ~WorkingSetPeak() { stop(); }

    // The growth over the working set at the start, in MB.
    double stop()
    {
        if (poller_.joinable()) {
            stop_.store(true);
            poller_.join();
        }
        return (std::max(peak_.load(), before_) - before_) / 1e6;
    }

private:
    static size_t working_set()
    {
        PROCESS_MEMORY_COUNTERS counters { .cb = sizeof(PROCESS_MEMORY_COUNTERS) };
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    }

    size_t before_;
    std::atomic<size_t> peak_ { 0 };
    std::atomic<bool> stop_ { false };
    std::thread poller_;
};

// A long 800 × 800 recording in GIF mode: the frames go to the GIF encoder as
// they come, so the process holds at most the encoder's backlog of raw frames,
// however far the encoder falls behind on a busy machine, and never them all.
// The frame count is fixed, not the time, so the raw size does not depend on
// how fast the machine grabs.
TEST_F(RecordingSession, LongGifKeepsMemoryFarBelowTheRawFrames)
{
    constexpr uint64_t FRAMES = 150; // 384 MB of raw frames
    constexpr size_t BACKLOG = 16 << 20;
    // The backlog, frames deflated beyond it, those being encoded and the file.
    constexpr double LIMIT_MB = 128;
    use_ffmpeg_folder(std::nullopt);
    save(VideoSettings { .max_resolution = "800x800", .max_fps = 30, .record_system_audio = false }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");

    WorkingSetPeak peak;
    // The time limit well beyond what a busy machine needs for the frames.
    const RecordingOptions options { .max_seconds = 120, .max_frames = FRAMES, .gif_raw_backlog_bytes = BACKLOG };
    RecordingRun run({ 0, 0, 800, 800 }, config, options, nullptr);
    const RecordingOutcome outcome = run.finish();
    const double growth_mb = peak.stop();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();

    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    std::string problem;
    const auto structure = read_gif_structure({ bytes->begin(), bytes->end() }, problem);
    ASSERT_TRUE(structure.has_value()) << problem;
    const double raw_mb = structure->frames.size() * 800.0 * 800 * 4 / 1e6;
    std::printf("%zu frames of 800x800: raw %.0f MB; working set grew by %.0f MB\n", structure->frames.size(), raw_mb,
        growth_mb);
    ASSERT_EQ(structure->frames.size(), FRAMES) << "the capture's time limit came first";
    EXPECT_LT(growth_mb, LIMIT_MB);
}

} // namespace
} // namespace frameloft::testing
