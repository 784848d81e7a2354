#include "hotkey_edit.hpp"

#include "common/utf.hpp"
#include "hotkey/hotkey_text.hpp"
#include "settings_window.hpp"

#include <utility>

namespace frameloft {
namespace {

LRESULT pass_on(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const std::optional<WNDPROC>& previous = settings_window_state().previous_edit_proc;
    if (previous)
        return CallWindowProcW(*previous, window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

bool is_modifier_or_lock(UINT vk)
{
    return (vk >= VK_SHIFT && vk <= VK_MENU) || vk == VK_CAPITAL || vk == VK_LWIN || vk == VK_RWIN
        || (vk >= VK_LSHIFT && vk <= VK_RMENU);
}

bool is_down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The modifiers are read as the key goes down, so Ctrl pressed after S does not count.
void write_combination(HWND window, UINT vk)
{
    const bool ctrl = is_down(VK_CONTROL);
    const bool alt = is_down(VK_MENU);
    const bool shift = is_down(VK_SHIFT);
    const bool win = is_down(VK_LWIN) || is_down(VK_RWIN);
    if (const auto text = format_hotkey(ctrl, alt, shift, win, vk))
        SetWindowTextW(window, to_wide(*text).c_str());
}

LRESULT on_key_down(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const UINT vk = LOWORD(wparam);
    if (vk == VK_BACK || vk == VK_DELETE) {
        SetWindowTextW(window, L"");
        return 0;
    }
    if (is_modifier_or_lock(vk))
        return 0;
    if (vk == VK_ESCAPE)
        return pass_on(window, message, wparam, lparam);
    if (vk == VK_SNAPSHOT)
        settings_window_state().print_screen_down = true;
    write_combination(window, vk);
    return 0;
}

// Windows 10 and 11 send no key-down for PrintScreen, only its key-up, so
// that key-up stands for the press. Where the key-down came, the press has
// been written, and the modifiers may be gone by the key-up: it changes
// nothing. Every other key-up is swallowed.
LRESULT on_key_up(HWND window, WPARAM wparam)
{
    if (LOWORD(wparam) != VK_SNAPSHOT)
        return 0;
    if (!std::exchange(settings_window_state().print_screen_down, false))
        write_combination(window, VK_SNAPSHOT);
    return 0;
}

// A key-up that goes elsewhere once the focus has moved on never clears the
// flag: it would hold back the next PrintScreen that comes as key-up only.
LRESULT on_kill_focus(HWND window, WPARAM wparam, LPARAM lparam)
{
    settings_window_state().print_screen_down = false;
    return pass_on(window, WM_KILLFOCUS, wparam, lparam);
}

} // namespace

LRESULT CALLBACK hotkey_edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return on_key_down(window, message, wparam, lparam);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return on_key_up(window, wparam);
        case WM_CHAR:
        case WM_SYSCHAR:
            return 0;
        case WM_KILLFOCUS:
            return on_kill_focus(window, wparam, lparam);
        default:
            return pass_on(window, message, wparam, lparam);
        }
    } catch (...) {
        return 0;
    }
}

} // namespace frameloft
