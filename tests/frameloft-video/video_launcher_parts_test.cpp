/*
 * Drives video_main through fake LauncherSteps that note each step in order and keep error box
 * texts apart. The tests compare that ordered log to the path expected. By default the daemon
 * declines, the config has a key, the selection is a Snap and recording succeeds, so the whole
 * path runs; each case changes one outcome.
 */
#include "frameloft-video/video_launcher.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using Log = std::vector<std::string>;

// Records what the launcher did, in order; each step's outcome is set by the case.
struct Fake {
    // False lets video_main go on past the hand-off; true ends the run after it, as the first test
    // shows.
    bool daemon_takes_it = false;
    // The placeholder key in the no-key case, with its spaces, is what video_main treats as not
    // configured.
    Result<Config> config = Config { .api_endpoint = "http://127.0.0.1:1/api", .api_key = "key" };
    // These numbers come back in the log as "record 10,20,30,40"; setting kind to Cancelled stops
    // before recording.
    SelectionResult selection { .kind = SelectionKind::Snap, .x = 10, .y = 20, .width = 30, .height = 40 };
    // The failure cases swap this for a function that returns an error or throws.
    std::function<Result<void>()> recording = [] { return Result<void>(); };

    Log log;
    // Kept apart from log so a test can require no box while still checking the order of steps.
    std::vector<std::string> boxes;

    // The lambdas capture this and read the fields when called, so the Fake must outlive
    // video_main.
    LauncherSteps steps()
    {
        return LauncherSteps {
            .hand_to_daemon =
                [this] {
                    log.push_back("daemon");
                    return daemon_takes_it;
                },
            .load_config =
                [this] {
                    log.push_back("config");
                    return config;
                },
            .show_setup_required = [this] { log.push_back("setup box"); },
            .start_daemon = [this] { log.push_back("start daemon"); },
            .select_region =
                [this](CaptureMode mode) {
                    // The mode is logged as its underlying integer, so "select 1" pins the value
                    // video_main passes.
                    log.push_back("select " + std::to_string(static_cast<int>(mode)));
                    return selection;
                },
            .record_video =
                [this](const SelectionResult& area, const Config& used) {
                    // Logging the rectangle and the key shows that both the selection and the
                    // loaded config reach this step unchanged.
                    log.push_back("record " + std::to_string(area.x) + "," + std::to_string(area.y) + ","
                        + std::to_string(area.width) + "," + std::to_string(area.height) + " " + used.api_key);
                    return recording();
                },
            .show_error = [this](std::string_view text) { boxes.emplace_back(text); },
        };
    }
};

TEST(VideoLauncherSteps, ARunningDaemonTakesTheRecording)
{
    Fake fake;
    fake.daemon_takes_it = true;
    video_main(fake.steps());
    EXPECT_EQ(fake.log, (Log { "daemon" }));
}

TEST(VideoLauncherSteps, RecordsTheRectangleItSelectsWithoutTheToolbar)
{
    Fake fake;
    video_main(fake.steps());
    // Config is loaded before the daemon is started, and the selection comes only after that.
    EXPECT_EQ(fake.log, (Log { "daemon", "config", "start daemon", "select 1", "record 10,20,30,40 key" }));
    EXPECT_TRUE(fake.boxes.empty());
}

TEST(VideoLauncherSteps, WithoutAKeyExplainsAndStartsNothing)
{
    Fake fake;
    fake.config = Config { .api_endpoint = "http://127.0.0.1:1/api", .api_key = " your-api-key-here " };
    video_main(fake.steps());
    // The log ends at the box: no daemon is started and no selection is made.
    EXPECT_EQ(fake.log, (Log { "daemon", "config", "setup box" }));
}

TEST(VideoLauncherSteps, ACancelledSelectionEndsWithoutABox)
{
    Fake fake;
    fake.selection.kind = SelectionKind::Cancelled;
    video_main(fake.steps());
    EXPECT_EQ(fake.log, (Log { "daemon", "config", "start daemon", "select 1" }));
    EXPECT_TRUE(fake.boxes.empty());
}

struct FailureCase {
    std::string name;
    std::function<Result<void>()> recording;
    std::string box;
};

class RecordingFailure : public testing::TestWithParam<FailureCase> { };

// A failure returned or thrown by the recording ends in exactly one box.
TEST_P(RecordingFailure, ShowsTheErrorBox)
{
    Fake fake;
    fake.recording = GetParam().recording;
    video_main(fake.steps());
    EXPECT_EQ(fake.boxes, (std::vector<std::string> { GetParam().box }));
}

// The parameter name becomes the test's name through the last lambda. A returned error shows its
// context before its message, bad_alloc gets its own text, another exception shows its what(), and
// a thrown int gets a generic text.
INSTANTIATE_TEST_SUITE_P(Ways, RecordingFailure,
    testing::Values(
        FailureCase { "Returned", [] { return Result<void>(Error("HTTP 500").context("Upload request failed")); },
            "Error: Upload request failed: HTTP 500" },
        FailureCase { "OutOfMemory", []() -> Result<void> { throw std::bad_alloc(); },
            "Error: Not enough memory for the capture" },
        FailureCase {
            "Thrown", []() -> Result<void> { throw std::runtime_error("GIF frame lost"); }, "Error: GIF frame lost" },
        FailureCase { "ThrownWithoutText", []() -> Result<void> { throw 7; }, "Error: Unexpected failure" }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
} // namespace frameloft
