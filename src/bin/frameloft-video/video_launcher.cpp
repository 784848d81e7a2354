/*
 * Runs one video recording for the standalone launcher. real_launcher_steps binds each
 * LauncherSteps slot to the pipe client, the config loader, the daemon spawner, the overlay, the
 * recorder and the message boxes. video_main calls those slots in a fixed order and stops early
 * when a daemon takes the command, the config is not usable or the selection is cancelled.
 */
#include "frameloft-video/video_launcher.hpp"

#include "common/exception_error.hpp"
#include "common/files.hpp"
#include "common/utf.hpp"
#include "ipc/daemon_check.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "ipc/spawn_daemon.hpp"
#include "overlay/overlay.hpp"
#include "video_recorder/video_recorder.hpp"

#include <windows.h>

namespace frameloft {
namespace {

void show_setup_required()
{
    MessageBoxW(nullptr,
        L"Frameloft is not configured yet.\n\nPlease open Frameloft Settings (frameloft-settings.exe) and paste your "
        L"API key from your profile page to get started.",
        L"Frameloft Video - Setup Required", MB_OK);
}

// Spawns frameloft.exe from this program's folder; when the folder cannot be found, nothing starts
// and no error is shown.
void start_daemon_beside_this_program()
{
    if (const auto folder = program_folder())
        spawn_daemon(join_path(*folder, "frameloft.exe"));
}

void show_error(std::string_view text)
{
    MessageBoxW(nullptr, to_wide(text).c_str(), L"Frameloft Video Error", MB_ICONERROR);
}

} // namespace

LauncherSteps real_launcher_steps()
{
    return LauncherSteps {
        .hand_to_daemon = [] { return is_daemon_running() && send_capture_command(CMD_RECORD_VIDEO); },
        .load_config = [] { return load_config(); },
        .show_setup_required = [] { show_setup_required(); },
        .start_daemon = [] { start_daemon_beside_this_program(); },
        .select_region = [](CaptureMode mode) { return select_region(mode); },
        .record_video = [](const SelectionResult& a,
                            const Config& config) { return record_video(a.x, a.y, a.width, a.height, config); },
        .show_error = [](std::string_view text) { show_error(text); },
    };
}

void video_main(const LauncherSteps& steps)
{
    if (steps.hand_to_daemon())
        return;
    const Result<Config> config = steps.load_config();
    if (!is_configured(config)) {
        steps.show_setup_required();
        return;
    }
    // The daemon is only started in the background here; this launch still selects the region and
    // records in its own process.
    steps.start_daemon();
    const SelectionResult area = steps.select_region(CaptureMode::Screenshot);
    if (area.kind == SelectionKind::Cancelled)
        return;
    // guarded turns an exception thrown by the recorder into an error result, so thrown and
    // returned failures both end in the error box.
    const Result<void> recorded = guarded<void>([&] { return steps.record_video(area, *config); });
    if (!recorded)
        steps.show_error("Error: " + recorded.error().text());
}

} // namespace frameloft
