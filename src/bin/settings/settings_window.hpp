#pragma once

#include "common/error.hpp"
#include "common/handle.hpp"

#include <windows.h>

#include <optional>
#include <vector>

namespace frameloft {

inline constexpr int IDC_TABS = 1001;
inline constexpr int IDC_SAVE = 1002;
inline constexpr int IDC_CANCEL = 1003;
inline constexpr int IDC_API_KEY = 1100;
inline constexpr int IDC_OPEN_BROWSER = 1101;
inline constexpr int IDC_COPY_URL = 1102;
inline constexpr int IDC_PLAY_SOUND = 1103;
inline constexpr int IDC_COMPRESSION = 1104;
inline constexpr int IDC_DESKTOP_SHORTCUTS = 1105;
inline constexpr int IDC_RESOLUTION = 1201;
inline constexpr int IDC_FPS = 1202;
inline constexpr int IDC_SYSTEM_AUDIO = 1203;
inline constexpr int IDC_MIC_AUDIO = 1204;
inline constexpr int IDC_HOTKEY_SCREENSHOT = 1301;
inline constexpr int IDC_HOTKEY_VIDEO = 1302;

inline constexpr wchar_t SETTINGS_WINDOW_CLASS[] = L"FrameloftSettingsClass";
inline constexpr wchar_t SETTINGS_WINDOW_TITLE[] = L"Frameloft Settings";

// The settings window's state, set once while the window is created, but for
// print_screen_down, which follows the keyboard. The window procedure has no
// other context, so it lives in the UI thread's storage; the lists hold each
// tab's controls in creation order.
struct SettingsWindowState {
    UniqueFont body_font;
    UniqueFont title_font;
    HWND tab_control = nullptr;
    HWND api_key_edit = nullptr;
    std::vector<HWND> general_controls;
    std::vector<HWND> advanced_controls;
    std::vector<HWND> hotkey_controls;
    HWND save_button = nullptr;
    HWND cancel_button = nullptr;
    std::optional<WNDPROC> previous_edit_proc;
    // A hotkey box has had PrintScreen's key-down and not yet its key-up.
    bool print_screen_down = false;
};

SettingsWindowState& settings_window_state();

// Moves one tab's list of controls into its member of the state.
void store_tab_controls(std::vector<HWND>& cell, std::vector<HWND> list);

LRESULT CALLBACK settings_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Makes the window of the registered class with the given outer size; the
// program passes create_settings_window, a test one that fails.
using CreateSettingsWindow = HWND (*)(HINSTANCE module, int width, int height);
HWND create_settings_window(HINSTANCE module, int width, int height);

// DPI awareness, common controls, the window class and the window, not yet
// shown; null when the window cannot be made.
HWND open_settings_window(CreateSettingsWindow create = create_settings_window);

// The whole program: window, message loop. Fails only when the window cannot
// be made.
[[nodiscard]] Result<void> settings_main(CreateSettingsWindow create = create_settings_window);

// Reports a failed run as "Error: ..." on standard error; the exit code.
int settings_exit_code(const Result<void>& outcome);

} // namespace frameloft
