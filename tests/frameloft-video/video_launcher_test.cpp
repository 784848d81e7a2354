#include "frameloft/daemon_fixture.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "config/config.hpp"
#include "config/config_toml.hpp"
#include "ipc/daemon_mutex.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

namespace frameloft::testing {
namespace {

const Selected area { 150, 170, 120, 90 };

std::string launcher()
{
    return windows_path(FRAMELOFT_VIDEO_EXE);
}

class VideoLauncher : public ProgramTest { };

TEST_F(VideoLauncher, HandsTheRecordingToARunningDaemon)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    Program video(launcher(), {});
    ASSERT_TRUE(video.wait_end()) << "the launcher did not end";
    EXPECT_EQ(video.exit_code(), 0u);
    HWND overlay = nullptr;
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; })) << "the daemon showed no overlay";
    EXPECT_EQ(window_process(overlay), window_process(daemon_window()));
    STEP(press_key("Escape"));
    EXPECT_TRUE(wait_until([&] { return !IsWindow(overlay); }));
}

TEST_F(VideoLauncher, WithoutConfigurationExplainsAndStartsNothing)
{
    Program video(launcher(), {});
    const auto box = wait_for_message_box("Frameloft Video - Setup Required");
    ASSERT_TRUE(box) << "no setup box";
    EXPECT_EQ(box->text,
        "Frameloft is not configured yet.\n\nPlease open Frameloft Settings (frameloft-settings.exe) and paste your "
        "API key from your profile page to get started.");
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    dismiss_box(box->window);
    ASSERT_TRUE(video.wait_end());
    EXPECT_FALSE(daemon_mutex_exists());
    EXPECT_TRUE(daemon_windows().empty());
}

TEST_F(VideoLauncher, StartsTheDaemonBesideItAndSelectsItself)
{
    configure(quiet_lossless_settings());
    TempFolder folder;
    ASSERT_TRUE(CopyFileW(to_wide(launcher()).c_str(), to_wide(folder / "frameloft-video.exe").c_str(), TRUE));
    ASSERT_TRUE(
        CopyFileW(to_wide(windows_path(FRAMELOFT_EXE)).c_str(), to_wide(folder / "frameloft.exe").c_str(), TRUE));
    Program video(folder / "frameloft-video.exe", {});
    ASSERT_TRUE(wait_until([] { return daemon_windows().size() == 1; })) << "no daemon was started";
    HWND overlay = nullptr;
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; }));
    EXPECT_EQ(window_process(overlay), video.id());
    // Esc ends the launcher without a box.
    STEP(press_key("Escape"));
    ASSERT_TRUE(video.wait_end());
    EXPECT_EQ(video.exit_code(), 0u);
    EXPECT_EQ(boxes_with_caption("Frameloft Video Error"), 0);
}

TEST_F(VideoLauncher, RecordsItselfWhenNoDaemonCanBeStarted)
{
    AppSettings settings = quiet_lossless_settings();
    settings.video.record_system_audio = false;
    configure(settings);
    // No frameloft.exe lies beside the launcher in the build folder.
    Program video(launcher(), {});
    STEP(select(area));
    HWND bar = nullptr;
    ASSERT_TRUE(
        wait_until([&] { return (bar = FindWindowW(L"FrameloftControlBar", nullptr)) && IsWindowVisible(bar); }));
    EXPECT_EQ(window_process(bar), video.id());
    STEP(stop_recording());
    std::optional<test_service::TestService::Stored> stored;
    ASSERT_TRUE(
        wait_until([&] { return (stored = service->stored("upload-1.mp4")).has_value(); }, std::chrono::seconds(120)));
    EXPECT_EQ(stored->content_type, "video/mp4");
    ASSERT_TRUE(video.wait_end(60000));
    EXPECT_TRUE(daemon_windows().empty());
}

TEST_F(VideoLauncher, ARecordingErrorShowsItsBox)
{
    AppSettings settings = quiet_lossless_settings();
    settings.video.record_system_audio = false;
    configure(settings);
    service->script("/api/upload", { .status = 500, .body = "{\"error\":\"broken\"}" });
    Program video(launcher(), {});
    STEP(select(area));
    STEP(stop_recording());
    const auto box = wait_for_message_box("Frameloft Video Error");
    ASSERT_TRUE(box) << "no error box";
    EXPECT_TRUE(box->text.starts_with("Error: ")) << box->text;
    dismiss_box(box->window);
    ASSERT_TRUE(video.wait_end());
}

} // namespace
} // namespace frameloft::testing
