#include "session_fixture.hpp"

#include "media_probe.hpp"
#include "pulse_server.hpp"
#include "stand_in.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "video_recorder/recording_flags.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <future>

namespace frameloft::testing {
namespace {

using namespace std::chrono_literals;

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
    expect_every_test_passed(run, 4);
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
