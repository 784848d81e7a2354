/*
 * Handles a plain launch of the main program. It first tries to hand a screenshot command to a
 * running daemon. Otherwise, when the config is usable, it spawns a daemon from this same
 * executable and takes the screenshot in this process.
 */
#include "frameloft/starts.hpp"

#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "config/config.hpp"
#include "frameloft/capture_dispatcher.hpp"
#include "ipc/daemon_check.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "ipc/spawn_daemon.hpp"

#include <windows.h>

namespace frameloft {

Result<void> run_client()
{
    if (is_daemon_running() && send_capture_command(CMD_SCREENSHOT))
        return {};
    auto config = load_config();
    if (!is_configured(config)) {
        MessageBoxW(nullptr,
            L"Frameloft is not configured yet.\n\nPlease open Frameloft Settings (frameloft-settings.exe) and paste "
            L"your API key from your profile page to get started.",
            L"Frameloft - Setup Required", MB_OK);
        // A missing setup is not returned as an error: the box has already explained it, so no
        // second error box follows in main.
        return {};
    }
    if (const auto program = module_file_name())
        spawn_daemon(to_utf8(*program));
    run_capture(CaptureMode::Screenshot, *config);
    return {};
}

} // namespace frameloft
