#include "session_fixture.hpp"

#include "media_probe.hpp"
#include "pulse_server.hpp"
#include "stand_in.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "tone_stretches.hpp"
#include "video_recorder/recording_flags.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <future>
#include <mutex>

namespace frameloft::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr RECT REGION = AnimatedWindow::SCREEN_RECT;

// This program again, under a private PulseAudio server whose sink's monitor
// is the default microphone: the tests of RecordingUnderPulse run there.
TEST(RecordingSound, TestsPassWithAPrivateServer)
{
    if (!pulse_folder_of_this_run().empty())
        GTEST_SKIP() << "already running under the private server";
    PulseServer server;
    ASSERT_EQ(server.start(), "");
    const auto run = server.run_this_program({ "--gtest_filter=RecordingUnderPulse.*" });
    expect_every_test_passed(run, 5);
}

// The private memory that the process has committed. Windows counts it as
// GetProcessMemoryInfo's PrivateUsage, which Wine leaves at 0: the committed
// private regions of the address space are the same memory.
size_t committed_private_bytes()
{
    size_t committed = 0;
    const char* address = nullptr;
    MEMORY_BASIC_INFORMATION region;
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return committed;
}

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// When the recording's capture passes ended (each after its frame, before
// its wait for the next), and how many frames the encoder had taken by then.
class CapturePasses {
public:
    std::function<void(uint64_t)> observer()
    {
        return [this](uint64_t frames) {
            const std::lock_guard lock(mutex_);
            passes_.push_back({ Clock::now(), frames });
        };
    }

    uint64_t frames() const
    {
        const std::lock_guard lock(mutex_);
        return passes_.empty() ? 0 : passes_.back().frames;
    }

    // The last pass that ended before the instant, and the first that ended after it.
    std::optional<Clock::time_point> last_before(Clock::time_point instant) const
    {
        const std::lock_guard lock(mutex_);
        std::optional<Clock::time_point> found;
        for (const Pass& pass : passes_)
            if (pass.end < instant)
                found = pass.end;
        return found;
    }
    std::optional<Clock::time_point> first_after(Clock::time_point instant) const
    {
        const std::lock_guard lock(mutex_);
        for (const Pass& pass : passes_)
            if (pass.end > instant)
                return pass.end;
        return std::nullopt;
    }

private:
    struct Pass {
        Clock::time_point end;
        uint64_t frames;
    };
    mutable std::mutex mutex_;
    std::vector<Pass> passes_;
};

class RecordingUnderPulse : public RecordingSession {
protected:
    void SetUp() override
    {
        if (pulse_folder_of_this_run().empty())
            GTEST_SKIP() << "runs under the private server only";
        RecordingSession::SetUp();
    }

    // A recording of the microphone while a tone plays, encoded by the ffmpeg.exe in the folder.
    RecordingOutcome record_tone(const std::string& ffmpeg_folder)
    {
        use_ffmpeg_folder(ffmpeg_folder);
        save(VideoSettings { .max_fps = 30, .record_system_audio = false, .record_mic_audio = true }, false, false);
        AnimatedWindow window;
        EXPECT_EQ(window.point_at(), "");
        RecordingRun run(REGION, config, { .max_seconds = 3 }, nullptr);
        // A tone into the sink, heard by the microphone, once the capture listens.
        auto tone = std::async(std::launch::async, [] {
            const std::string folder = pulse_folder_of_this_run();
            const std::string recording = wait_for_recording(folder);
            return recording.empty() ? play_tone(folder, 1000, 4.5) : recording;
        });
        RecordingOutcome outcome = run.finish();
        EXPECT_EQ(tone.get(), "");
        EXPECT_TRUE(recording_folders().empty());
        return outcome;
    }

    std::optional<MediaInfo> record(std::vector<ProgressStep>& steps)
    {
        const RecordingOutcome outcome = record_tone(real_ffmpeg_folder());
        steps = outcome.steps;
        EXPECT_TRUE(outcome.result.ok()) << (outcome.result.ok() ? "" : outcome.result.error().text());
        const auto bytes = uploaded();
        if (!bytes)
            return std::nullopt;
        TempFolder temp;
        write_bytes(temp / "upload.mp4", *bytes);
        std::string problem;
        auto media = probe_media(real_ffmpeg(), temp / "upload.mp4", problem);
        EXPECT_TRUE(media.has_value()) << problem;
        return media;
    }
};

TEST_F(RecordingUnderPulse, MicrophoneIsMuxedAsAacAsLongAsTheVideo)
{
    std::vector<ProgressStep> steps;
    const auto media = record(steps);
    ASSERT_TRUE(media.has_value());
    const std::vector<ProgressStep> expected = {
        { "Processing recording...", 5 },
        { "Finalizing video...", 15 },
        { "Muxing audio...", 45 },
        { "Preparing upload...", 65 },
        { "Uploading...", 75 },
        { "Complete!", 100 },
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(media->video_codec, "h264");
    EXPECT_EQ(media->audio_codec, "aac");
    // However few frames a busy machine grabbed, the sound runs from frame
    // 0's instant to the stop: never shorter than the video, which the muxer
    // cuts it to.
    EXPECT_GT(media->video_frames, 0);
    EXPECT_GE(media->audio_seconds, media->video_seconds - 0.1)
        << media->video_frames << " frames, " << media->video_seconds << " s of video";
    EXPECT_NEAR(media->audio_seconds, media->video_seconds, 0.5);
}

// Both sources at once: what the sound captures commit stays small. The
// frames of this 400 × 300 region are 0.5 MB each, and at most two are in
// flight to ffmpeg.exe.
TEST_F(RecordingUnderPulse, BothSourcesCommitLittleMemory)
{
    constexpr double LIMIT_MB = 32;
    use_ffmpeg_folder(real_ffmpeg_folder());
    save(VideoSettings { .max_fps = 30, .record_system_audio = true, .record_mic_audio = true }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    const size_t before = committed_private_bytes();
    RecordingRun run(REGION, config, { .max_seconds = 30 }, nullptr);
    // The microphone's stream has started, so its capture has made its
    // buffers. (Under Wine the system sound's capture ends before it makes
    // any: loopback is missing.)
    const std::string listening = wait_for_recording(pulse_folder_of_this_run());
    const size_t during = committed_private_bytes();
    recording_stop.exchange(true);
    const RecordingOutcome outcome = run.finish();
    ASSERT_EQ(listening, "");
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();
    const double growth_mb = (static_cast<double>(during) - static_cast<double>(before)) / (1 << 20);
    std::printf("committed private memory: %.1f MiB before the recording, %.1f MiB during it\n",
        before / double(1 << 20), during / double(1 << 20));
    EXPECT_LT(growth_mb, LIMIT_MB);
}

TEST_F(RecordingUnderPulse, SoundSwitchedOffUploadsTheVideoAlone)
{
    write_bytes(app_data.file(".frameloft_video_settings"), "false");
    std::vector<ProgressStep> steps;
    const auto media = record(steps);
    ASSERT_TRUE(media.has_value());
    const std::vector<ProgressStep> expected = {
        { "Processing recording...", 5 },
        { "Finalizing video...", 15 },
        { "Preparing upload...", 65 },
        { "Uploading...", 75 },
        { "Complete!", 100 },
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(media->audio_codec, "");
}

// The control bar's pause while a tone plays: the sound of the paused time
// is left out of the upload as the frames of that time are, so the tone
// lasts its time less the pause and what follows the resume keeps its place
// beside the picture.
TEST_F(RecordingUnderPulse, PauseOnTheBarLeavesThePausedSoundOut)
{
    constexpr uint32_t FPS = 30;
    constexpr double TONE_SECONDS = 4.5;
    // Tone before the pause, and the pause itself: what is recorded, not
    // waits for anything. The tone goes on well past the resume.
    constexpr DWORD BEFORE_PAUSE_MS = 500;
    constexpr DWORD PAUSE_MS = 1500;
    use_ffmpeg_folder(real_ffmpeg_folder());
    save(VideoSettings { .max_fps = FPS, .record_system_audio = false, .record_mic_audio = true }, false, false);
    AnimatedWindow window;
    ASSERT_EQ(window.point_at(), "");
    const std::string folder = pulse_folder_of_this_run();

    CapturePasses passes;
    const auto started = Clock::now();
    RecordingRun run(REGION, config, { .max_seconds = 30, .frame_observer = passes.observer() }, nullptr);
    HWND bar = run.wait_for_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(wait_for_recording(folder), "");
    PlayedTone tone(folder, TONE_SECONDS);
    ASSERT_EQ(tone.wait_heard(), "");
    Sleep(BEFORE_PAUSE_MS);
    const auto pause_clicked = Clock::now();
    ASSERT_EQ(bar_click(bar, 130, 20), "");
    ASSERT_TRUE(wait_until([] { return recording_paused.load(); }));
    Sleep(PAUSE_MS);
    const auto resume_clicked = Clock::now();
    ASSERT_EQ(bar_click(bar, 130, 20), "");
    // The session passes the resume on before the frame after it.
    ASSERT_TRUE(wait_until([&] { return passes.first_after(resume_clicked).has_value(); }));
    ASSERT_EQ(tone.wait_end(), "");
    // Frame 0 came after `started`: with this many frames the picture runs
    // past the tone's end, and the muxer, which cuts the sound to the
    // picture, keeps the whole tone.
    const auto frames_needed = static_cast<uint64_t>((seconds_between(started, tone.ended()) + 0.5) * FPS);
    ASSERT_TRUE(wait_until([&] { return passes.frames() >= frames_needed || recording_stop.load(); }, 60s));
    recording_stop.exchange(true);
    const RecordingOutcome outcome = run.finish();
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().text();

    // The sound captures were paused between the pause's click and the
    // first pass after the resume, at the longest; at the shortest from one
    // frame interval after the last pass before the resume (the pass that
    // saw the pause came no later) to the resume's click.
    const auto last_before = passes.last_before(resume_clicked);
    const auto first_after = passes.first_after(resume_clicked);
    ASSERT_TRUE(last_before && first_after);
    const double longest_pause = seconds_between(pause_clicked, *first_after);
    const double shortest_pause = seconds_between(*last_before, resume_clicked) - 1.0 / FPS;
    const auto bytes = uploaded();
    ASSERT_TRUE(bytes.has_value());
    TempFolder temp;
    write_bytes(temp / "upload.mp4", *bytes);
    std::string problem;
    const auto sound = decode_sound(real_ffmpeg(), temp / "upload.mp4", problem);
    ASSERT_TRUE(sound.has_value()) << problem;
    const auto stretches = loud_stretches(*sound);
    ASSERT_EQ(stretches.size(), 1u) << "the tone was split or is missing; loud stretches:" << describe(stretches);
    std::printf(
        "paused %.3f to %.3f s; loud stretches:%s\n", shortest_pause, longest_pause, describe(stretches).c_str());
    expect_tone(*sound, stretches[0], TONE_SECONDS - longest_pause - 0.05, TONE_SECONDS - shortest_pause + 0.1);
}

TEST_F(RecordingUnderPulse, FailedMuxEndsTheSessionWithItsText)
{
    StandIn stand_in;
    stand_in.behave("lavfi 1\n-shortest 1 [aac @ 03] mux broke\\n\n");
    const RecordingOutcome outcome = record_tone(stand_in.folder());
    ASSERT_FALSE(outcome.result.ok());
    EXPECT_EQ(outcome.result.error().text(), "ffmpeg audio muxing failed:\n[aac @ 03] mux broke\n");
    ASSERT_FALSE(outcome.steps.empty());
    EXPECT_EQ(outcome.steps.back(), (ProgressStep { "Muxing audio...", 45 }));
    EXPECT_EQ(request_count(), 0u);
    const auto calls = stand_in.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().command_line.find("mic.wav"), std::string::npos) << calls.back().command_line;
    EXPECT_TRUE(processing_window_gone());
}

} // namespace
} // namespace frameloft::testing
