#include "frameloft/tray_menu.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "frameloft/daemon_window.hpp"

namespace frameloft {

std::vector<TrayMenuItem> tray_menu_items(const HotkeySettings& hotkeys)
{
    return {
        { "Capture Screenshot\t" + hotkeys.screenshot, IDM_CAPTURE_SCREENSHOT },
        { "Record Video\t" + hotkeys.video, IDM_RECORD_VIDEO },
        {},
        { "Settings...", IDM_SETTINGS },
        {},
        { "Exit", IDM_EXIT },
    };
}

void show_tray_menu(HWND window)
{
    POINT cursor {};
    GetCursorPos(&cursor);
    SetForegroundWindow(window);
    const UniqueMenu menu(CreatePopupMenu());
    if (!menu)
        return;
    UINT position = 0;
    for (const TrayMenuItem& item : tray_menu_items(load_settings().hotkeys)) {
        if (item.id == 0) {
            InsertMenuW(menu.get(), position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else {
            InsertMenuW(menu.get(), position++, MF_BYPOSITION | MF_STRING, item.id, to_wide(item.text).c_str());
        }
    }
    TrackPopupMenu(
        menu.get(), TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
}

void start_settings_program()
{
    const auto folder = program_folder();
    if (!folder)
        return;
    const std::string settings = join_path(*folder, "frameloft-settings.exe");
    if (!path_exists(settings))
        return;
    start_detached(settings, {}, 0);
}

} // namespace frameloft
