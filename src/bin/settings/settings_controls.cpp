#include "settings_controls.hpp"

#include "common/utf.hpp"
#include "config/config.hpp"
#include "desktop_shortcuts.hpp"
#include "hotkey_edit.hpp"
#include "settings/settings.hpp"
#include "settings_choices.hpp"
#include "settings_window.hpp"

#include <commctrl.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace frameloft {
namespace {

enum class Kind { label, box, password_box, checkbox, list, button };
enum class Font { body, title };

struct ControlSpec {
    Kind kind;
    const wchar_t* text;
    int id;
    int x, y, width, height;
    Font font;
};

constexpr ControlSpec GENERAL_TAB[] = {
    { Kind::label, L"Frameloft API Key: (Copy from your profile page and paste below)", 0, 36, 96, 560, 24,
        Font::title },
    { Kind::password_box, L"", IDC_API_KEY, 36, 126, 560, 30, Font::body },
    { Kind::label, L"Options that apply to both screenshots and video captures:", 0, 36, 176, 560, 24, Font::body },
    { Kind::checkbox, L"Open tab in browser after capture", IDC_OPEN_BROWSER, 36, 210, 540, 28, Font::body },
    { Kind::checkbox, L"Copy URL to clipboard after capture", IDC_COPY_URL, 36, 246, 540, 28, Font::body },
    { Kind::checkbox, L"Play sound on capture (Camera shutter sound)", IDC_PLAY_SOUND, 36, 282, 540, 28, Font::body },
    { Kind::label, L"Screenshot compression:", 0, 36, 324, 230, 26, Font::body },
    { Kind::list, L"", IDC_COMPRESSION, 270, 320, 326, 140, Font::body },
    { Kind::checkbox, L"Create Desktop shortcuts for Frameloft, Video, and Settings", IDC_DESKTOP_SHORTCUTS, 36, 364,
        540, 28, Font::body },
};

constexpr ControlSpec ADVANCED_TAB[] = {
    { Kind::label, L"Frameloft Video Settings", 0, 36, 96, 560, 26, Font::title },
    { Kind::label, L"Maximum final video resolution:", 0, 36, 136, 270, 26, Font::body },
    { Kind::list, L"", IDC_RESOLUTION, 314, 132, 280, 180, Font::body },
    { Kind::label, L"Maximum frame rate:", 0, 36, 180, 270, 26, Font::body },
    { Kind::list, L"", IDC_FPS, 314, 176, 280, 140, Font::body },
    { Kind::checkbox, L"Record system audio (Speaker / Headphones)", IDC_SYSTEM_AUDIO, 36, 226, 540, 28, Font::body },
    { Kind::checkbox, L"Record microphone audio", IDC_MIC_AUDIO, 36, 262, 540, 28, Font::body },
};

constexpr ControlSpec HOTKEYS_TAB[] = {
    { Kind::label, L"Screenshot shortcut:", 0, 36, 90, 240, 26, Font::body },
    { Kind::box, L"", IDC_HOTKEY_SCREENSHOT, 284, 86, 310, 26, Font::body },
    { Kind::label, L"Video record shortcut:", 0, 36, 134, 240, 26, Font::body },
    { Kind::box, L"", IDC_HOTKEY_VIDEO, 284, 130, 310, 26, Font::body },
    { Kind::label,
        L"Click a shortcut box and press your key combination (e.g. Ctrl + J, Alt + PrintScreen). Press Backspace or "
        L"Delete to clear.",
        0, 36, 175, 558, 38, Font::body },
    { Kind::label,
        L"Note: Shortcuts are active while Frameloft is running in your system tray. You can also trigger captures "
        L"directly from your desktop shortcuts or tray icon.",
        0, 36, 220, 558, 50, Font::body },
};

// A button reads "&" as the mark of its access key; "&&" shows the "&" itself.
constexpr ControlSpec SAVE_BUTTON { Kind::button, L"Save && Close", IDC_SAVE, 380, 444, 124, 34, Font::body };
constexpr ControlSpec CANCEL_BUTTON { Kind::button, L"Cancel", IDC_CANCEL, 514, 444, 106, 34, Font::body };

constexpr std::string_view TAB_NAMES[] = { "General", "Advanced", "Hotkeys" };

UniqueFont make_font(int height, int weight)
{
    return UniqueFont(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
}

struct ClassAndStyle {
    const wchar_t* class_name;
    DWORD style;
    DWORD extended_style;
};

ClassAndStyle class_and_style(Kind kind)
{
    switch (kind) {
    case Kind::label:
        return { L"STATIC", 0, 0 };
    case Kind::box:
        return { L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE };
    case Kind::password_box:
        return { L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE };
    case Kind::checkbox:
        return { L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0 };
    case Kind::list:
        return { L"COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP, 0 };
    case Kind::button:
        return { L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0 };
    }
    return { L"STATIC", 0, 0 };
}

HWND make_control(HWND window, const ControlSpec& spec, bool visible)
{
    const ClassAndStyle made = class_and_style(spec.kind);
    const DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0) | made.style;
    const HWND control = CreateWindowExW(made.extended_style, made.class_name, spec.text, style, spec.x, spec.y,
        spec.width, spec.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
        GetModuleHandleW(nullptr), nullptr);
    const SettingsWindowState& state = settings_window_state();
    const HFONT font = spec.font == Font::title ? state.title_font.get() : state.body_font.get();
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return control;
}

void set_check(HWND checkbox, bool checked)
{
    if (checked)
        SendMessageW(checkbox, BM_SETCHECK, BST_CHECKED, 0);
}

void fill_list(HWND list, std::initializer_list<std::string_view> items, int selected)
{
    for (const std::string_view item : items)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(to_wide(item).c_str()));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void set_text(HWND control, std::string_view text)
{
    SetWindowTextW(control, to_wide(text).c_str());
}

std::string loaded_api_key()
{
    const Result<Config> config = load_config();
    return config ? config->api_key : std::string();
}

// Gives a control its value from the loaded settings; labels have none.
void set_initial_value(HWND control, int id, const AppSettings& settings)
{
    switch (id) {
    case IDC_API_KEY:
        settings_window_state().api_key_edit = control;
        set_text(control, loaded_api_key());
        break;
    case IDC_OPEN_BROWSER:
        set_check(control, settings.general.open_browser);
        break;
    case IDC_COPY_URL:
        set_check(control, settings.general.copy_to_clipboard);
        break;
    case IDC_PLAY_SOUND:
        set_check(control, settings.general.play_sound);
        break;
    case IDC_COMPRESSION:
        fill_list(control, { "palette (Fast & Compact)", "lossless (Lossless / Full Quality)" },
            compression_item(settings.general.image_compression));
        break;
    case IDC_DESKTOP_SHORTCUTS:
        set_check(control, desktop_shortcuts_present());
        break;
    case IDC_RESOLUTION:
        fill_list(control, { "800 x 800 (Compact / Default)", "1280 x 720 (HD 720p)", "1920 x 1080 (Full HD 1080p)" },
            resolution_item(settings.video.max_resolution));
        break;
    case IDC_FPS:
        fill_list(
            control, { "30 FPS (Standard / Default)", "60 FPS (Ultra-smooth)" }, fps_item(settings.video.max_fps));
        break;
    case IDC_SYSTEM_AUDIO:
        set_check(control, settings.video.record_system_audio);
        break;
    case IDC_MIC_AUDIO:
        set_check(control, settings.video.record_mic_audio);
        break;
    case IDC_HOTKEY_SCREENSHOT:
        set_text(control, settings.hotkeys.screenshot);
        break;
    case IDC_HOTKEY_VIDEO:
        set_text(control, settings.hotkeys.video);
        break;
    default:
        break;
    }
}

// Both boxes are EDIT controls, so the procedure replaced in the first stands for both.
void make_hotkey_box(HWND box, int id)
{
    const auto previous
        = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hotkey_edit_proc)));
    if (id == IDC_HOTKEY_SCREENSHOT && previous)
        settings_window_state().previous_edit_proc = previous;
}

template <size_t N>
std::vector<HWND> make_tab(HWND window, const ControlSpec (&specs)[N], bool visible, const AppSettings& settings)
{
    std::vector<HWND> controls;
    for (const ControlSpec& spec : specs) {
        const HWND control = make_control(window, spec, visible);
        set_initial_value(control, spec.id, settings);
        if (spec.id == IDC_HOTKEY_SCREENSHOT || spec.id == IDC_HOTKEY_VIDEO)
            make_hotkey_box(control, spec.id);
        controls.push_back(control);
    }
    return controls;
}

HWND make_tab_control(HWND window)
{
    const HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 16, 52, 608, 380,
        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TABS)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(settings_window_state().body_font.get()), TRUE);
    for (int index = 0; index < 3; ++index) {
        std::wstring name = to_wide(TAB_NAMES[index]);
        TCITEMW item { .mask = TCIF_TEXT, .pszText = name.data() };
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    return tabs;
}

} // namespace

void build_settings_controls(HWND window)
{
    SettingsWindowState& state = settings_window_state();
    state.body_font = make_font(20, FW_NORMAL);
    state.title_font = make_font(22, FW_SEMIBOLD);
    state.tab_control = make_tab_control(window);

    const AppSettings settings = load_settings();
    store_tab_controls(state.general_controls, make_tab(window, GENERAL_TAB, true, settings));
    store_tab_controls(state.advanced_controls, make_tab(window, ADVANCED_TAB, false, settings));
    store_tab_controls(state.hotkey_controls, make_tab(window, HOTKEYS_TAB, false, settings));

    state.save_button = make_control(window, SAVE_BUTTON, true);
    state.cancel_button = make_control(window, CANCEL_BUTTON, true);
}

} // namespace frameloft
