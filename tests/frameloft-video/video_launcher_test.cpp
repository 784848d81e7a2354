/*
 * Runs the built launcher against the fixture's test service and app data, then watches processes,
 * windows, message boxes and stored uploads. One test lets a running daemon take the recording.
 * Others cover a missing configuration, a launcher copied beside the main program that starts a
 * daemon yet selects by itself, and an older daemon being replaced. The rest have the launcher
 * record alone and meet an upload error.
 */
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

// Every test that records drags this same area in the overlay.
const Selected area { 150, 170, 120, 90 };

std::string launcher()
{
    // The copy in the build folder has no frameloft.exe beside it, so no daemon can be started
    // from it.
    return windows_path(FRAMELOFT_VIDEO_EXE);
}

// Two copies side by side, as installed: the launcher and the main program it starts.
struct InstalledPair {
    TempFolder folder;
    std::string launcher = folder / "frameloft-video.exe";
    // The members are declared in the order used: folder first, then launcher, then this copy that
    // reads both. CopyFileW with TRUE fails when the target exists, and copied is true only when
    // both copies succeed.
    bool copied = CopyFileW(to_wide(frameloft::testing::launcher()).c_str(), to_wide(launcher).c_str(), TRUE)
        && CopyFileW(to_wide(windows_path(FRAMELOFT_EXE)).c_str(), to_wide(folder / "frameloft.exe").c_str(), TRUE);
};

class VideoLauncher : public ProgramTest { };

TEST_F(VideoLauncher, HandsTheRecordingToARunningDaemon)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    // The daemon's process id is kept so later checks can show that this same process did the work
    // and nothing replaced it.
    const DWORD daemon = window_process(daemon_window());
    Program video(launcher(), {});
    ASSERT_TRUE(video.wait_end()) << "the launcher did not end";
    EXPECT_EQ(video.exit_code(), 0u);
    // wait_end covers only the launcher; wait_tree_end also requires that any process it started
    // has ended.
    ASSERT_TRUE(video.wait_tree_end()) << "a process the launcher started still runs";
    ASSERT_EQ(daemon_windows().size(), 1u);
    EXPECT_EQ(window_process(daemon_window()), daemon);
    HWND overlay = nullptr;
    // The overlay must belong to the daemon, which shows the launcher handed the recording over
    // instead of selecting itself.
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; })) << "the daemon showed no overlay";
    EXPECT_EQ(window_process(overlay), daemon);
    // The selection records: a screenshot or a toolbar would show no control bar.
    STEP(select(area));
    const HWND bar = wait_for_control_bar();
    ASSERT_TRUE(bar) << "the daemon did not record";
    EXPECT_EQ(window_process(bar), daemon);
    STEP(stop_recording());
    std::optional<test_service::TestService::Stored> stored;
    // The upload is looked for by its stored name and given up to 120 seconds to arrive.
    ASSERT_TRUE(
        wait_until([&] { return (stored = service->stored("upload-1.mp4")).has_value(); }, std::chrono::seconds(120)));
    EXPECT_EQ(stored->content_type, "video/mp4");
    ASSERT_TRUE(wait_until_idle(daemon_window()));
}

TEST_F(VideoLauncher, WithoutConfigurationExplainsAndStartsNothing)
{
    // The main program lies beside it, so a daemon started wrongly would run.
    const InstalledPair installed;
    // Starting the launcher makes sense only if both copies exist.
    ASSERT_TRUE(installed.copied);
    Program video(installed.launcher, {});
    const auto box = wait_for_message_box("Frameloft Video - Setup Required");
    ASSERT_TRUE(box) << "no setup box";
    EXPECT_EQ(box->text,
        "Frameloft is not configured yet.\n\nPlease open Frameloft Settings (frameloft-settings.exe) and paste your "
        "API key from your profile page to get started.");
    // config.toml must exist in app data by the time the setup box shows.
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    dismiss_box(box->window);
    ASSERT_TRUE(video.wait_end());
    ASSERT_TRUE(video.wait_tree_end()) << "a process the launcher started still runs";
    // No daemon mutex and no daemon window show that nothing was started.
    EXPECT_FALSE(daemon_mutex_exists());
    EXPECT_TRUE(daemon_windows().empty());
}

TEST_F(VideoLauncher, StartsTheDaemonBesideItAndSelectsItself)
{
    configure(quiet_lossless_settings());
    const InstalledPair installed;
    ASSERT_TRUE(installed.copied);
    Program video(installed.launcher, {});
    // The daemon comes from the frameloft.exe copied beside the launcher.
    ASSERT_TRUE(wait_until([] { return daemon_windows().size() == 1; })) << "no daemon was started";
    HWND overlay = nullptr;
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; }));
    // The overlay belongs to the launcher's own process, not to the daemon it started.
    EXPECT_EQ(window_process(overlay), video.id());
    // Esc ends the launcher without a box.
    STEP(cancel_selection(overlay));
    ASSERT_TRUE(video.wait_end());
    EXPECT_EQ(video.exit_code(), 0u);
    // Cancelling with Esc must end the launcher with code 0 and no error box.
    EXPECT_EQ(boxes_with_caption("Frameloft Video Error"), 0);
}

TEST_F(VideoLauncher, WithAnOlderDaemonReplacesItAndSelectsItself)
{
    configure(quiet_lossless_settings());
    const InstalledPair installed;
    ASSERT_TRUE(installed.copied);
    STEP(start_old_daemon());
    Program video(installed.launcher, {});
    // This step waits until the old daemon has been replaced, passing the launcher's process id.
    STEP(old_daemon_replaced(video.id()));
    HWND overlay = nullptr;
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; }));
    EXPECT_EQ(window_process(overlay), video.id());
    STEP(cancel_selection(overlay));
    ASSERT_TRUE(video.wait_end());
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
    const HWND bar = wait_for_control_bar();
    ASSERT_TRUE(bar) << "the launcher did not record";
    // The control bar in the launcher's process shows that it recorded by itself.
    EXPECT_EQ(window_process(bar), video.id());
    STEP(stop_recording());
    std::optional<test_service::TestService::Stored> stored;
    ASSERT_TRUE(
        wait_until([&] { return (stored = service->stored("upload-1.mp4")).has_value(); }, std::chrono::seconds(120)));
    EXPECT_EQ(stored->content_type, "video/mp4");
    ASSERT_TRUE(video.wait_end(60000));
    ASSERT_TRUE(video.wait_tree_end()) << "a process the launcher started still runs";
    // Recording alone must leave no daemon window behind.
    EXPECT_TRUE(daemon_windows().empty());
}

TEST_F(VideoLauncher, ARecordingErrorShowsItsBox)
{
    AppSettings settings = quiet_lossless_settings();
    settings.video.record_system_audio = false;
    configure(settings);
    // The service answers each upload with HTTP 500, so the recording ends in an error.
    service->script("/api/upload", { .status = 500, .body = "{\"error\":\"broken\"}" });
    Program video(launcher(), {});
    STEP(select(area));
    STEP(stop_recording());
    const auto box = wait_for_message_box("Frameloft Video Error");
    ASSERT_TRUE(box) << "no error box";
    // Only the "Error: " prefix is checked, since the rest of the text depends on the error
    // returned.
    EXPECT_TRUE(box->text.starts_with("Error: ")) << box->text;
    dismiss_box(box->window);
    ASSERT_TRUE(video.wait_end());
}

} // namespace
} // namespace frameloft::testing
