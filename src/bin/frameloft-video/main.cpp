#include "common/files.hpp"
#include "common/system_dlls.hpp"
#include "common/trace.hpp"
#include "common/utf.hpp"
#include "config/config.hpp"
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

void start_daemon_beside_this_program()
{
    if (const auto folder = program_folder())
        spawn_daemon(join_path(*folder, "frameloft.exe"));
}

void video_main()
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (is_daemon_running() && send_command(CMD_RECORD_VIDEO))
        return;
    const auto config = load_config();
    if (!is_configured(config)) {
        show_setup_required();
        return;
    }
    start_daemon_beside_this_program();
    const SelectionResult area = select_region(CaptureMode::Screenshot);
    if (area.kind == SelectionKind::Cancelled)
        return;
    const Result<void> recorded = record_video(area.x, area.y, area.width, area.height, *config);
    if (!recorded)
        MessageBoxW(
            nullptr, to_wide("Error: " + recorded.error().text()).c_str(), L"Frameloft Video Error", MB_ICONERROR);
}

} // namespace
} // namespace frameloft

int main()
{
    frameloft::load_dlls_from_system_folder_only();
    try {
        frameloft::video_main();
    } catch (...) {
        frameloft::trace_caught_exception(L"the video launcher");
    }
    return 0;
}
