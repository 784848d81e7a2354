#pragma once

#include "support/clipboard.hpp"

#include "capture/colour_window.hpp"
#include "config/config.hpp"
#include "settings/settings.hpp"
#include "support/app_data.hpp"
#include "support/captured_browser.hpp"
#include "test_service/test_service.hpp"
#include "video_recorder/video_recorder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace frameloft::testing {

// One step the progress window was given.
struct ProgressStep {
    std::string text;
    uint32_t percent;
    bool operator==(const ProgressStep&) const = default;
};
void PrintTo(const ProgressStep& step, std::ostream* out);

// A window of four known colours with a white block sliding through its
// middle band, repainted by a thread of its own while it lives.
class AnimatedWindow {
public:
    static constexpr RECT SCREEN_RECT { 100, 150, 500, 450 };
    // The colours of the four quarters (top left, top right, bottom left,
    // bottom right), away from the sliding band.
    static constexpr COLORREF QUARTERS[4] = { RGB(220, 20, 20), RGB(20, 200, 40), RGB(30, 40, 210), RGB(240, 220, 30) };

    AnimatedWindow();
    ~AnimatedWindow();
    HWND handle() const { return window_.handle(); }
    // Waits until the window shows, then puts the pointer over it, so that keys go to it.
    [[nodiscard]] std::string point_at() const;

private:
    std::vector<ColourWindow::Block> blocks(int step) const;

    ColourWindow window_;
    std::atomic<bool> stop_ { false };
    std::thread animator_;
};

// What one record_video call did.
struct RecordingOutcome {
    Result<void> result = Error("did not return in time");
    std::vector<ProgressStep> steps;
    // Seen when the progress window showed "Complete!": the clipboard, and the
    // links of the launches asked for by then.
    std::optional<std::string> clipboard_at_complete;
    std::vector<std::string> browser_at_complete;
    // The recording's folder existed when processing began.
    bool folder_seen = false;
};

// A recording run on a thread of its own, so that the test can act meanwhile.
// A progress observer in the options is called after the run has noted the step.
class RecordingRun {
public:
    RecordingRun(RECT region, const Config& config, RecordingOptions options, const CapturedBrowser* browser);
    ~RecordingRun();

    // Waits for the control bar; its window or null.
    HWND wait_for_bar() const;
    // Waits (bounded) for the call to return; an exception out of it becomes
    // an error "threw: {what}".
    RecordingOutcome finish();

private:
    std::mutex mutex_;
    RecordingOutcome outcome_;
    std::future<Result<void>> result_;
    std::thread thread_;
};

// Clicks the control bar at (x, y) from its top left corner: "" or what went wrong.
[[nodiscard]] std::string bar_click(HWND bar, int32_t x, int32_t y);

// The folders named like a recording of this process in the temporary directory.
std::vector<std::string> recording_folders();

// Waits (bounded) until no control bar window is left; false when one stays.
[[nodiscard]] bool control_bar_gone();

// Waits, as long as the suite waits for anything, until no processing window
// is left; false when one stays.
[[nodiscard]] bool processing_window_gone();

// Ends each test by checking that its recording left no control bar behind.
class RecordingSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Which ffmpeg.exe find_ffmpeg sees: the folder is put on PATH; none: GIF mode.
    void use_ffmpeg_folder(const std::optional<std::string>& folder);
    void save(const VideoSettings& video, bool copy = true, bool open = true);

    // The bytes of the one upload's PUT; nullopt when there was none.
    std::optional<std::string> uploaded() const;
    size_t request_count() const;

    ScopedAppData app_data;
    std::unique_ptr<test_service::TestService> service;
    Config config;

private:
    std::optional<std::wstring> saved_path_;
};

} // namespace frameloft::testing
