#include "frameloft/capture_dispatcher.hpp"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace frameloft {
namespace {

// Records what the dispatcher did, in order; each step's outcome is set by the case.
struct Fake {
    AppSettings settings;
    SelectionResult selection { .kind = SelectionKind::Snap, .x = 10, .y = 20, .width = 30, .height = 40 };
    std::function<Result<Bytes>()> png = [] { return Result<Bytes>(Bytes { 1, 2, 3 }); };
    std::function<Result<std::string>()> link = [] { return Result<std::string>(std::string("http://x/files/a.png")); };
    std::function<Result<void>()> recording = [] { return Result<void>(); };
    std::function<void()> during_selection = [] {};

    std::vector<std::string> log;
    std::vector<std::string> boxes;

    CaptureSteps steps()
    {
        return CaptureSteps {
            .load_settings =
                [this] {
                    log.push_back("settings");
                    return settings;
                },
            .select_region =
                [this](CaptureMode mode) {
                    log.push_back("select " + std::to_string(static_cast<int>(mode)));
                    during_selection();
                    return selection;
                },
            .record_video =
                [this](const SelectionResult& area, const Config&) {
                    log.push_back("record " + std::to_string(area.x) + "," + std::to_string(area.y) + ","
                        + std::to_string(area.width) + "," + std::to_string(area.height));
                    return recording();
                },
            .play_shutter = [this] { log.push_back("sound"); },
            .pause_before_grab = [this] { log.push_back("pause"); },
            .capture_png =
                [this](const SelectionResult& area, std::string_view compression) {
                    log.push_back("grab " + std::to_string(area.width) + "x" + std::to_string(area.height) + " "
                        + std::string(compression));
                    return png();
                },
            .upload_png =
                [this](const Bytes& bytes, const Config& config) {
                    log.push_back("upload " + std::to_string(bytes.size()) + " " + config.api_key);
                    return link();
                },
            .hand_over_link =
                [this](std::string_view url, const GeneralSettings& general) {
                    log.push_back("hand over " + std::string(url) + (general.copy_to_clipboard ? " clip" : "")
                        + (general.open_browser ? " browser" : ""));
                },
            .show_error = [this](std::string_view text) { boxes.emplace_back(text); },
        };
    }
};

const Config config { .api_endpoint = "http://127.0.0.1:1/api", .api_key = "key" };

using Log = std::vector<std::string>;

TEST(CaptureDispatcher, SnapGrabsUploadsAndHandsOverTheLink)
{
    Fake fake;
    fake.settings.general.image_compression = "lossless";
    run_capture(CaptureMode::Ask, config, fake.steps());
    EXPECT_EQ(fake.log,
        (Log { "settings", "select 0", "sound", "pause", "grab 30x40 lossless", "upload 3 key",
            "hand over http://x/files/a.png clip browser" }));
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_FALSE(capture_busy.load());
}

TEST(CaptureDispatcher, WithoutSoundThePauseStillComesBeforeTheGrab)
{
    Fake fake;
    fake.settings.general.play_sound = false;
    fake.settings.general.open_browser = false;
    run_capture(CaptureMode::Screenshot, config, fake.steps());
    EXPECT_EQ(fake.log,
        (Log { "settings", "select 1", "pause", "grab 30x40 palette", "upload 3 key",
            "hand over http://x/files/a.png clip" }));
}

TEST(CaptureDispatcher, CancelledSelectionDoesNothingMore)
{
    Fake fake;
    fake.selection.kind = SelectionKind::Cancelled;
    run_capture(CaptureMode::Ask, config, fake.steps());
    EXPECT_EQ(fake.log, (Log { "settings", "select 0" }));
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_FALSE(capture_busy.load());
}

TEST(CaptureDispatcher, VideoRecordsTheSelectedRectangle)
{
    Fake fake;
    fake.selection.kind = SelectionKind::Video;
    run_capture(CaptureMode::Ask, config, fake.steps());
    EXPECT_EQ(fake.log, (Log { "settings", "select 0", "record 10,20,30,40" }));
    EXPECT_TRUE(fake.boxes.empty());
}

struct FailureCase {
    std::string name;
    SelectionKind kind;
    std::function<void(Fake&)> arrange;
    std::string box;
};

class CaptureFailure : public testing::TestWithParam<FailureCase> { };

// Exactly one box with the whole chain; nothing is handed over; the next request runs.
TEST_P(CaptureFailure, ShowsOneBoxAndClearsTheBusyFlag)
{
    Fake fake;
    fake.selection.kind = GetParam().kind;
    GetParam().arrange(fake);
    run_capture(CaptureMode::Ask, config, fake.steps());
    EXPECT_EQ(fake.boxes, (std::vector<std::string> { GetParam().box }));
    for (const std::string& step : fake.log)
        EXPECT_FALSE(step.starts_with("hand over")) << step;
    EXPECT_FALSE(capture_busy.load());

    Fake next;
    run_capture(CaptureMode::Ask, config, next.steps());
    EXPECT_EQ(next.log.back(), "hand over http://x/files/a.png clip browser");
}

INSTANTIATE_TEST_SUITE_P(Steps, CaptureFailure,
    testing::Values(
        FailureCase { "GrabFails", SelectionKind::Snap,
            [](Fake& f) { f.png = [] { return Result<Bytes>(Error("BitBlt failed").context("Failed to capture")); }; },
            "Screenshot failed: Failed to capture: BitBlt failed" },
        FailureCase { "UploadFails", SelectionKind::Snap,
            [](Fake& f) {
                f.link = [] { return Result<std::string>(Error("HTTP 500").context("Upload request failed")); };
            },
            "Screenshot failed: Upload request failed: HTTP 500" },
        FailureCase { "GrabRunsOutOfMemory", SelectionKind::Snap,
            [](Fake& f) { f.png = []() -> Result<Bytes> { throw std::bad_alloc(); }; },
            "Screenshot failed: Not enough memory for the capture" },
        FailureCase { "UploadThrows", SelectionKind::Snap,
            [](Fake& f) { f.link = []() -> Result<std::string> { throw std::runtime_error("broken"); }; },
            "Screenshot failed: broken" },
        FailureCase { "RecordingFails", SelectionKind::Video,
            [](Fake& f) { f.recording = [] { return Result<void>(Error("no frames").context("Encoding failed")); }; },
            "Video recording failed: Encoding failed: no frames" },
        FailureCase { "RecordingRunsOutOfMemory", SelectionKind::Video,
            [](Fake& f) { f.recording = []() -> Result<void> { throw std::bad_alloc(); }; },
            "Video recording failed: Not enough memory for the capture" }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(CaptureDispatcher, RequestDuringTheSelectionIsDropped)
{
    Fake outer;
    Fake inner;
    outer.during_selection = [&] { run_capture(CaptureMode::Screenshot, config, inner.steps()); };
    run_capture(CaptureMode::Ask, config, outer.steps());
    EXPECT_TRUE(inner.log.empty());
    EXPECT_EQ(outer.log.back(), "hand over http://x/files/a.png clip browser");
    EXPECT_FALSE(capture_busy.load());
}

TEST(CaptureDispatcher, AThrowingSelectionStillClearsTheBusyFlag)
{
    Fake fake;
    fake.during_selection = [] { throw std::runtime_error("overlay"); };
    run_capture(CaptureMode::Ask, config, fake.steps());
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_FALSE(capture_busy.load());
}

} // namespace
} // namespace frameloft
