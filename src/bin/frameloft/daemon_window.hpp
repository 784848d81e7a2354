#pragma once

#include "settings/settings.hpp"

#include <windows.h>

namespace frameloft {

inline constexpr int HOTKEY_ID_SCREENSHOT = 1001;
inline constexpr int HOTKEY_ID_VIDEO = 1002;
inline constexpr UINT IDM_CAPTURE_SCREENSHOT = 2001;
inline constexpr UINT IDM_RECORD_VIDEO = 2002;
inline constexpr UINT IDM_SETTINGS = 2003;
inline constexpr UINT IDM_EXIT = 2005;
// The tray icon's callback message; LOWORD(lParam) is the mouse message.
inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 101;

// The procedure of the daemon's hidden window, where every request arrives:
// hotkeys, tray clicks, menu commands and forwarded pipe commands.
LRESULT CALLBACK daemon_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// (Re-)registers both hotkeys from the settings; a text that does not parse,
// or a combination that is taken, stays unregistered.
void register_hotkeys(HWND window, const AppSettings& settings);

} // namespace frameloft
