#include "settings_window.hpp"

#include "build_config.hpp"
#include "common/message_loop.hpp"
#include "common/utf.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "save_and_close.hpp"
#include "settings_controls.hpp"

#include <commctrl.h>

#include <cstdio>
#include <string>

namespace frameloft {
namespace {

constexpr int CLIENT_WIDTH = 640;
constexpr int CLIENT_HEIGHT = 490;
constexpr DWORD WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void show_tab(int index)
{
    const SettingsWindowState& state = settings_window_state();
    const std::vector<HWND>* lists[] = { &state.general_controls, &state.advanced_controls, &state.hotkey_controls };
    for (int tab = 0; tab < 3; ++tab) {
        for (const HWND control : *lists[tab])
            ShowWindow(control, tab == index ? SW_SHOW : SW_HIDE);
    }
}

void on_notify(const NMHDR& header)
{
    if (header.idFrom == IDC_TABS && header.code == TCN_SELCHANGE)
        show_tab(static_cast<int>(SendMessageW(settings_window_state().tab_control, TCM_GETCURSEL, 0, 0)));
}

void move(HWND control, int x, int y, int width, int height)
{
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void layout(int width, int height)
{
    const SettingsWindowState& state = settings_window_state();
    if (height >= 101 && width >= 41 && state.tab_control)
        move(state.tab_control, 16, 52, width - 32, height - 100);
    if (width >= 201 && height >= 41 && state.save_button && state.cancel_button) {
        move(state.save_button, width - 258, height - 46, 124, 34);
        move(state.cancel_button, width - 122, height - 46, 106, 34);
    }
}

void draw_text(HDC dc, std::string_view text, RECT rect, UINT flags)
{
    const std::wstring wide = to_wide(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, flags);
}

void paint_header(HWND window)
{
    const SettingsWindowState& state = settings_window_state();
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    RECT client {};
    GetClientRect(window, &client);
    {
        const UniqueBrush background(CreateSolidBrush(RGB(240, 240, 240)));
        FillRect(dc, &client, background.get());
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(51, 51, 51));
    SelectObject(dc, state.title_font.get());
    draw_text(dc, "Frameloft Preferences", RECT { 18, 12, 300, 44 }, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, state.body_font.get());
    SetTextColor(dc, RGB(102, 102, 102));
    const LONG right = client.right >= 41 ? client.right - 20 : 620;
    draw_text(dc, "v" + std::string(APP_VERSION), RECT { 300, 12, right, 44 }, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    EndPaint(window, &paint);
}

void follow_dpi(HWND window, const RECT& suggested)
{
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
        suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void on_destroy()
{
    SettingsWindowState& state = settings_window_state();
    state.body_font.reset();
    state.title_font.reset();
    PostQuitMessage(0);
}

LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        build_settings_controls(window);
        return 0;
    case WM_SIZE:
        layout(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_PAINT:
        paint_header(window);
        return 0;
    case WM_NOTIFY:
        on_notify(*reinterpret_cast<const NMHDR*>(lparam));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDC_SAVE)
            save_and_close(window);
        else if (LOWORD(wparam) == IDC_CANCEL)
            cancel(window);
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case WM_DPICHANGED:
        follow_dpi(window, *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_DESTROY:
        on_destroy();
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

void register_window_class(HINSTANCE module)
{
    WNDCLASSW window_class {
        .style = CS_HREDRAW | CS_VREDRAW,
        .lpfnWndProc = settings_wnd_proc,
        .hInstance = module,
        .hIcon = LoadIconW(module, MAKEINTRESOURCEW(1)),
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)),
        .lpszClassName = SETTINGS_WINDOW_CLASS,
    };
    RegisterClassW(&window_class);
}

SIZE outer_size()
{
    RECT rect { 0, 0, CLIENT_WIDTH, CLIENT_HEIGHT };
    if (!AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0))
        rect = RECT { 0, 0, CLIENT_WIDTH, CLIENT_HEIGHT };
    return SIZE { rect.right - rect.left, rect.bottom - rect.top };
}

} // namespace

SettingsWindowState& settings_window_state()
{
    thread_local SettingsWindowState state;
    return state;
}

void store_tab_controls(std::vector<HWND>& cell, std::vector<HWND> list)
{
    cell = std::move(list);
}

LRESULT CALLBACK settings_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return handle(window, message, wparam, lparam);
    } catch (...) {
        // Out of memory while building or saving: the window stays as it is.
        return 0;
    }
}

HWND create_settings_window(HINSTANCE module, int width, int height)
{
    return CreateWindowExW(0, SETTINGS_WINDOW_CLASS, SETTINGS_WINDOW_TITLE, WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
        width, height, nullptr, nullptr, module, nullptr);
}

HWND open_settings_window(CreateSettingsWindow create)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const INITCOMMONCONTROLSEX controls { .dwSize = sizeof(INITCOMMONCONTROLSEX), .dwICC = ICC_TAB_CLASSES };
    InitCommonControlsEx(&controls);

    const HINSTANCE module = GetModuleHandleW(nullptr);
    register_window_class(module);
    const SIZE size = outer_size();
    return create(module, size.cx, size.cy);
}

Result<void> settings_main(CreateSettingsWindow create)
{
    ensure_ffmpeg();
    const HWND window = open_settings_window(create);
    if (!window)
        return Error("Failed to create settings window");
    ShowWindow(window, SW_SHOW);
    run_message_loop();
    return {};
}

int settings_exit_code(const Result<void>& outcome)
{
    if (outcome)
        return 0;
    std::fputs(("Error: " + outcome.error().text() + "\n").c_str(), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace frameloft
