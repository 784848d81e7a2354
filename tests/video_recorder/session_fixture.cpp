#include "session_fixture.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "no_ffmpeg_elsewhere.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/xdotool.hpp"
#include "support/internet_settings.hpp"
#include "support/wait_until.hpp"
#include "video_recorder/recording_flags.hpp"

#include <windows.h>

#include <filesystem>

namespace frameloft::testing {

using namespace std::chrono_literals;

AnimatedWindow::AnimatedWindow()
    : window_(SCREEN_RECT, RGB(0, 0, 0), blocks(0))
{
    animator_ = std::thread([this] {
        for (int step = 1; !stop_.load(); ++step) {
            window_.repaint(RGB(0, 0, 0), blocks(step));
            Sleep(15);
        }
    });
}

std::string AnimatedWindow::point_at() const
{
    // Recording starts at once: the window must be on the screen first.
    if (!screen_shows(SCREEN_RECT.left + 50, SCREEN_RECT.top + 40, QUARTERS[0])
        || !screen_shows(SCREEN_RECT.left + 350, SCREEN_RECT.top + 260, QUARTERS[3]))
        return "the test window never showed";
    if (auto failure = xdotool({ "mousemove", "290", "390" }); !failure.empty())
        return failure;
    return xdotool({ "mousemove", "300", "400" });
}

AnimatedWindow::~AnimatedWindow()
{
    stop_.store(true);
    animator_.join();
}

std::vector<ColourWindow::Block> AnimatedWindow::blocks(int step) const
{
    const int x = (step * 7) % 360;
    return {
        { { 0, 0, 200, 130 }, QUARTERS[0] },
        { { 200, 0, 400, 130 }, QUARTERS[1] },
        { { 0, 170, 200, 300 }, QUARTERS[2] },
        { { 200, 170, 400, 300 }, QUARTERS[3] },
        { { x, 130, x + 40, 170 }, RGB(255, 255, 255) },
    };
}

void PrintTo(const ProgressStep& step, std::ostream* out)
{
    *out << '"' << step.text << "\" " << step.percent << '%';
}

RecordingRun::RecordingRun(RECT region, const Config& config, RecordingOptions options, const CapturedBrowser* browser)
{
    options.progress_observer
        = [this, browser, also = options.progress_observer](std::string_view text, uint32_t percent) {
              {
                  std::lock_guard lock(mutex_);
                  outcome_.steps.push_back({ std::string(text), percent });
                  if (text == "Processing recording...")
                      outcome_.folder_seen = recording_folders().size() == 1;
                  if (text == "Complete!") {
                      outcome_.clipboard_at_complete = clipboard_text();
                      if (browser)
                          outcome_.browser_at_complete = browser->links_launched_so_far();
                  }
              }
              if (also)
                  also(text, percent);
          };
    auto task = std::packaged_task<Result<void>()>([region, config, options] {
        return record_video(
            region.left, region.top, region.right - region.left, region.bottom - region.top, config, options);
    });
    result_ = task.get_future();
    thread_ = std::thread(std::move(task));
}

RecordingRun::~RecordingRun()
{
    // A test that failed half-way still ends its recording.
    recording_stop.exchange(true);
    thread_.join();
}

HWND RecordingRun::wait_for_bar() const
{
    wait_until([] { return control_bar_window.load() != nullptr; }, 60s);
    return control_bar_window.load();
}

RecordingOutcome RecordingRun::finish()
{
    if (result_.wait_for(180s) == std::future_status::ready) {
        try {
            outcome_.result = result_.get();
        } catch (const std::exception& thrown) {
            outcome_.result = Error(std::string("threw: ") + thrown.what());
        }
    }
    std::lock_guard lock(mutex_);
    return outcome_;
}

std::string bar_click(HWND bar, int32_t x, int32_t y)
{
    RECT rect;
    GetWindowRect(bar, &rect);
    return xdotool({ "mousemove", std::to_string(rect.left + x), std::to_string(rect.top + y), "click", "1" });
}

std::vector<std::string> recording_folders()
{
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    const std::string prefix = "frameloft_" + std::to_string(GetCurrentProcessId()) + "_";
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(base), error)) {
        const std::string name = to_utf8(entry.path().filename().wstring());
        if (name.starts_with(prefix))
            found.push_back(name);
    }
    return found;
}

void RecordingSession::SetUp()
{
    use_direct_connections();
    saved_path_ = environment_variable(L"PATH");
    // The tests that want an ffmpeg.exe put it on PATH: nothing else may be found first.
    use_ffmpeg_folder(std::nullopt);
    ASSERT_TRUE(no_ffmpeg_elsewhere());
    auto started = test_service::TestService::start();
    ASSERT_TRUE(started.ok()) << started.error().text();
    service = std::move(*started);
    config = Config { service->base_url() + "/api", "test-key" };
    // Folders under this process id can only be left by an earlier process of
    // the same id that was killed mid-recording.
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    for (const std::string& leftover : recording_folders()) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(base) / to_wide(leftover), ignored);
    }
    ASSERT_TRUE(recording_folders().empty());
}

bool control_bar_gone()
{
    return wait_until([] { return FindWindowW(L"FrameloftControlBar", L"Frameloft Recording") == nullptr; }, 10s);
}

bool processing_window_gone()
{
    return wait_until([] { return FindWindowW(L"FrameloftProcessingOverlay", nullptr) == nullptr; });
}

void RecordingSession::TearDown()
{
    EXPECT_TRUE(control_bar_gone()) << "a control bar is left on the screen";
    SetEnvironmentVariableW(L"PATH", saved_path_ ? saved_path_->c_str() : nullptr);
}

void RecordingSession::use_ffmpeg_folder(const std::optional<std::string>& folder)
{
    std::string path = "C:\\windows\\system32;C:\\windows";
    if (folder)
        path += ";" + *folder;
    SetEnvironmentVariableW(L"PATH", to_wide(path).c_str());
}

void RecordingSession::save(const VideoSettings& video, bool copy, bool open)
{
    AppSettings settings;
    settings.video = video;
    settings.general.copy_to_clipboard = copy;
    settings.general.open_browser = open;
    ASSERT_TRUE(save_settings(settings).ok());
}

std::optional<std::string> RecordingSession::uploaded() const
{
    for (const auto& request : service->requests())
        if (request.method == "PUT")
            return request.body;
    return std::nullopt;
}

size_t RecordingSession::request_count() const
{
    return service->requests().size();
}

} // namespace frameloft::testing
