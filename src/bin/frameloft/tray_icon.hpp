#pragma once

#include <windows.h>

#include <shellapi.h>

namespace frameloft {

inline constexpr UINT TRAY_ICON_ID = 1;

// The daemon's tray icon: its window, the callback message, the program's
// icon 1 and the tip "Frameloft v<version>".
[[nodiscard]] NOTIFYICONDATAW tray_icon_record(HWND window, HINSTANCE instance);

} // namespace frameloft
