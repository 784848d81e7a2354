#pragma once

#include <windows.h>

namespace frameloft {

// WM_CREATE: fonts, the tab control and every control with its initial value
// from settings.json and config.toml, all stored in the window state.
void build_settings_controls(HWND window);

} // namespace frameloft
