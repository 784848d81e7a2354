/*
 * Fills the tray icon record for the daemon window with its id, its callback message, its icon and
 * a tooltip that shows the version.
 */
#include "frameloft/tray_icon.hpp"

#include "build_config.hpp"
#include "common/utf.hpp"
#include "frameloft/daemon_window.hpp"

#include <string>

namespace frameloft {

NOTIFYICONDATAW tray_icon_record(HWND window, HINSTANCE instance)
{
    NOTIFYICONDATAW icon {
        .cbSize = sizeof(NOTIFYICONDATAW),
        .hWnd = window,
        .uID = TRAY_ICON_ID,
        .uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP,
        .uCallbackMessage = WM_TRAY_NOTIFY,
        .hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1)),
    };
    const std::wstring tip = to_wide("Frameloft v" + std::string(APP_VERSION));
    // Copies at most one character fewer than the tip buffer holds, so the zeroed last character
    // still ends a tip that is too long.
    tip.copy(icon.szTip, std::size(icon.szTip) - 1);
    return icon;
}

} // namespace frameloft
