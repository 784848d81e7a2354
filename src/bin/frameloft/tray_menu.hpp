#pragma once

#include "settings/settings.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace frameloft {

// One line of the tray menu; a separator has id 0 and no text.
struct TrayMenuItem {
    std::string text;
    UINT id = 0;

    bool operator==(const TrayMenuItem&) const = default;
};

// The menu's lines, with the stored hotkey texts as they are.
[[nodiscard]] std::vector<TrayMenuItem> tray_menu_items(const HotkeySettings& hotkeys);

// Shows the tray menu at the cursor; the chosen item comes back to the window
// as WM_COMMAND.
void show_tray_menu(HWND window);

// Starts frameloft-settings.exe from the running program's folder when it is
// there, without waiting for it.
void start_settings_program();

} // namespace frameloft
