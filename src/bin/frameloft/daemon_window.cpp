/*
 * Handles the messages of the daemon's hidden window. At creation it registers the hotkeys. Menu
 * commands, hotkeys, tray clicks and pipe commands each read config.toml afresh and start a
 * capture in the matching mode. A reload request registers the hotkeys again, and destruction
 * unregisters them and ends the message loop. daemon_wnd_proc wraps handle so that no exception
 * crosses back into Windows.
 */
#include "frameloft/daemon_window.hpp"

#include "common/trace.hpp"
#include "config/config.hpp"
#include "frameloft/capture_dispatcher.hpp"
#include "frameloft/tray_menu.hpp"
#include "hotkey/hotkey_text.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"

#include <optional>

namespace frameloft {
namespace {

// config.toml is read anew before each command, hotkey and pipe message (a
// missing file is written with the defaults then); a broken one gives way to
// the defaults for that request, silently.
Config request_config()
{
    auto loaded = load_config();
    if (!loaded)
        return default_config(loaded.error());
    return std::move(loaded).value();
}

void on_command(HWND window, WORD id)
{
    const Config config = request_config();
    switch (id) {
    case IDM_CAPTURE_SCREENSHOT:
        run_capture(CaptureMode::Screenshot, config);
        break;
    case IDM_RECORD_VIDEO:
        run_capture(CaptureMode::Video, config);
        break;
    case IDM_SETTINGS:
        start_settings_program();
        break;
    case IDM_EXIT:
        DestroyWindow(window);
        break;
    }
}

void on_hotkey(WPARAM id)
{
    const Config config = request_config();
    // The screenshot hotkey opens the overlay in Ask mode, unlike the menu's screenshot item,
    // which forces Screenshot.
    if (id == HOTKEY_ID_SCREENSHOT)
        run_capture(CaptureMode::Ask, config);
    else if (id == HOTKEY_ID_VIDEO)
        run_capture(CaptureMode::Video, config);
}

void on_tray(HWND window, LPARAM lparam)
{
    switch (LOWORD(lparam)) {
    case WM_LBUTTONDBLCLK:
        // A double click also asks; releasing the right button opens the menu, whose choices come
        // back as WM_COMMAND.
        run_capture(CaptureMode::Ask, request_config());
        break;
    case WM_RBUTTONUP:
        show_tray_menu(window);
        break;
    }
}

void on_pipe_command(HWND window, WPARAM command)
{
    const Config config = request_config();
    // Only the low byte of wparam carries the pipe command; higher bits are ignored, and unknown
    // bytes do nothing.
    switch (static_cast<std::uint8_t>(command & 0xFF)) {
    case CMD_SCREENSHOT:
        run_capture(CaptureMode::Screenshot, config);
        break;
    case CMD_RECORD_VIDEO:
        run_capture(CaptureMode::Video, config);
        break;
    case CMD_SELECT:
        run_capture(CaptureMode::Ask, config);
        break;
    case CMD_RELOAD_SETTINGS:
        // The settings are read again from disk here, not taken from the message.
        register_hotkeys(window, load_settings());
        break;
    }
}

void on_destroy(HWND window)
{
    daemon_running.exchange(false);
    UnregisterHotKey(window, HOTKEY_ID_SCREENSHOT);
    UnregisterHotKey(window, HOTKEY_ID_VIDEO);
    // Posting quit ends run_message_loop, after which run_daemon removes the tray icon and ends
    // the pipe thread.
    PostQuitMessage(0);
}

void register_one(HWND window, int id, const std::string& text)
{
    if (const std::optional<Hotkey> hotkey = parse_hotkey(text))
        RegisterHotKey(window, id, hotkey->modifiers, hotkey->virtual_key);
}

LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        register_hotkeys(window, load_settings());
        return 0;
    case WM_DESTROY:
        on_destroy(window);
        return 0;
    case WM_CLOSE:
        // Destroying the window leads on to WM_DESTROY, which ends the daemon.
        DestroyWindow(window);
        return 0;
    case WM_COMMAND:
        on_command(window, LOWORD(wparam));
        return 0;
    case WM_HOTKEY:
        on_hotkey(wparam);
        return 0;
    case WM_TRAY_NOTIFY:
        on_tray(window, lparam);
        return 0;
    case WM_PIPE_COMMAND:
        on_pipe_command(window, wparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

void register_hotkeys(HWND window, const AppSettings& settings)
{
    // Unregistering first lets a reload replace both hotkeys; a combination that no longer parses
    // stays off instead of keeping its old binding.
    UnregisterHotKey(window, HOTKEY_ID_SCREENSHOT);
    UnregisterHotKey(window, HOTKEY_ID_VIDEO);
    register_one(window, HOTKEY_ID_SCREENSHOT, settings.hotkeys.screenshot);
    register_one(window, HOTKEY_ID_VIDEO, settings.hotkeys.video);
}

LRESULT CALLBACK daemon_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    try {
        return handle(window, message, wparam, lparam);
    } catch (...) {
        trace_caught_exception(L"the daemon window");
        return 0;
    }
}

} // namespace frameloft
