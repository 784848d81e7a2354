/*
 * Runs the floating recording control bar on its own thread: a layered, topmost popup with sound,
 * pause and stop buttons and a status box. It paints from shared atomic recording flags and
 * changes them on clicks and keys. run_bar registers the class, places the window, publishes it in
 * control_bar_window, and pumps messages until recording_stop is set or the window is destroyed.
 * close_control_bar sets that flag and posts WM_CLOSE to the published window. ControlBarThread
 * asks its bar to close and then detaches rather than joins. The sound switch is also kept in a
 * settings file in the config folder.
 */
#include "video_recorder/control_bar.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/trace.hpp"
#include "common/utf.hpp"
#include "config_dir/config_dir.hpp"
#include "video_recorder/control_bar_layout.hpp"
#include "video_recorder/recording_flags.hpp"

#include <windows.h>

namespace frameloft {
namespace {

constexpr wchar_t CONTROL_BAR_CLASS[] = L"FrameloftControlBar";
// 245 out of 255, so the bar is nearly opaque.
constexpr BYTE CONTROL_BAR_ALPHA = 245;
// DrawTextW is called without vertical centring, so this offset from the box top is what places
// the text lower in the box.
constexpr int TEXT_TOP_OFFSET = 7;

RECT to_rect(const BarRect& r)
{
    return { r.left, r.top, r.right, r.bottom };
}

void repaint(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
}

void fill(HDC dc, const RECT& rect, COLORREF colour)
{
    // A new brush is made on every call and held by UniqueBrush only for that call.
    UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &rect, brush.get());
}

void frame(HDC dc, const RECT& rect, COLORREF colour)
{
    UniqueBrush brush(CreateSolidBrush(colour));
    FrameRect(dc, &rect, brush.get());
}

void draw_centred_text(HDC dc, RECT rect, std::string_view text)
{
    rect.top += TEXT_TOP_OFFSET;
    std::wstring wide = to_wide(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, DT_SINGLELINE | DT_CENTER);
}

void draw_button(HDC dc, const BarRect& rect, const ButtonLook& look)
{
    draw_control_button(dc, to_rect(rect), look.fill, look.frame, look.text);
}

void paint(HWND window)
{
    const PaintDc paint_dc(window);
    HDC dc = paint_dc.get();
    if (!dc)
        return;
    fill(dc, to_rect(BAR_RECT), BAR_BACKGROUND);

    // Each flag is read once per paint, so the buttons and the status box drawn in one paint all
    // use the same values.
    const ControlBarHover hover = control_bar_hover.load();
    const bool sound_on = recording_sound_on.load();
    const bool paused = recording_paused.load();
    draw_button(dc, SOUND_BUTTON_RECT, sound_button_look(sound_on, hover == ControlBarHover::Sound));
    draw_button(dc, PAUSE_BUTTON_RECT, pause_button_look(paused, hover == ControlBarHover::Pause));
    draw_button(dc, STOP_BUTTON_RECT, stop_button_look(hover == ControlBarHover::Stop));

    fill(dc, to_rect(STATUS_BOX_RECT), STATUS_BOX_FILL);
    frame(dc, to_rect(STATUS_BOX_RECT), BAR_FRAME);
    // The outer frame is drawn last so that the fills above cannot cover it.
    frame(dc, to_rect(BAR_RECT), BAR_FRAME);

    SetBkMode(dc, TRANSPARENT);
    const StatusText status = status_text(hover, sound_on, paused, recording_seconds_left.load());
    SetTextColor(dc, status.colour);
    draw_centred_text(dc, to_rect(STATUS_BOX_RECT), status.text);
}

void on_mouse_move(HWND window, LPARAM lparam)
{
    // button_at gets only the x coordinate. A repaint happens only when the hovered button
    // changes, so moving within the Stop button does not repaint.
    const ControlBarHover now = button_at(LOWORD(lparam));
    if (control_bar_hover.exchange(now) != now)
        repaint(window);
    // Each TME_LEAVE request yields at most one WM_MOUSELEAVE, so it is renewed on every move.
    TRACKMOUSEEVENT track { .cbSize = sizeof(TRACKMOUSEEVENT), .dwFlags = TME_LEAVE, .hwndTrack = window };
    TrackMouseEvent(&track);
}

void on_mouse_leave(HWND window)
{
    if (control_bar_hover.exchange(ControlBarHover::None) != ControlBarHover::None)
        repaint(window);
}

void stop_recording(HWND window)
{
    // The flag is set before the window goes, so the message loop in run_bar ends on its next
    // check.
    recording_stop.exchange(true);
    DestroyWindow(window);
}

void on_click(HWND window, LPARAM lparam)
{
    switch (button_at(LOWORD(lparam))) {
    case ControlBarHover::Sound:
        // The switch is written to the settings file on every click.
        write_sound_switch(toggle(recording_sound_on));
        repaint(window);
        break;
    case ControlBarHover::Pause:
        toggle(recording_paused);
        repaint(window);
        break;
    case ControlBarHover::Stop:
        stop_recording(window);
        break;
    case ControlBarHover::None:
        break;
    }
}

void on_key(HWND window, WPARAM key)
{
    // 'P' is the virtual-key code of the P key, so it matches with or without Shift.
    if (key == VK_RETURN || key == VK_ESCAPE) {
        stop_recording(window);
    } else if (key == 'P') {
        toggle(recording_paused);
        repaint(window);
    }
}

// The next recording's bar may have published itself already when this one
// goes; its handle must stay, or that bar would never get its close.
void forget_bar(HWND window)
{
    // Clears the handle only if it still names this window. If bar B stored itself before bar A is
    // destroyed, the exchange fails and B's handle stays.
    control_bar_window.compare_exchange_strong(window, nullptr);
}

LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        on_mouse_move(window, lparam);
        return 0;
    case WM_MOUSELEAVE:
        on_mouse_leave(window);
        return 0;
    case WM_LBUTTONDOWN:
        on_click(window, lparam);
        return 0;
    case WM_KEYDOWN:
        on_key(window, wparam);
        return 0;
    case WM_DESTROY:
        forget_bar(window);
        // Makes GetMessageW in run_bar return 0, which ends the loop.
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// A second recording of the process finds the class registered already.
void register_bar_class(HINSTANCE instance)
{
    UniqueBrush background(CreateSolidBrush(BAR_BACKGROUND));
    const WNDCLASSW window_class {
        .style = CS_HREDRAW | CS_VREDRAW,
        .lpfnWndProc = control_bar_wnd_proc,
        .hInstance = instance,
        .hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1)),
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .hbrBackground = background.get(),
        .lpszClassName = CONTROL_BAR_CLASS,
    };
    // When registration fails, for example because the class already exists, the brush stays owned
    // by background and goes with it.
    if (RegisterClassW(&window_class))
        background.release(); // the class keeps it for the process's life
}

void run_bar(int32_t x, int32_t y)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!instance)
        return;
    register_bar_class(instance);

    // The virtual screen spans all monitors, and its origin may be negative.
    const VirtualScreen screen { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    const BarPlace place = control_bar_place(x, y, screen);
    // Cleared because an earlier recording's bar may have left a hovered button behind.
    control_bar_hover.store(ControlBarHover::None);
    HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, CONTROL_BAR_CLASS,
        L"Frameloft Recording", WS_POPUP | WS_VISIBLE, place.left, place.top, CONTROL_BAR_WIDTH, CONTROL_BAR_HEIGHT,
        nullptr, nullptr, instance, nullptr);
    if (!window)
        return;

    // Published before the first look at the stop flag: the session sets the
    // flag before it reads the handle, so one of the two sees the other.
    control_bar_window.store(window);
    // A WS_EX_LAYERED window is not shown until its layered attributes are set.
    SetLayeredWindowAttributes(window, 0, CONTROL_BAR_ALPHA, LWA_ALPHA);
    SetWindowPos(window, HWND_TOPMOST, place.left, place.top, CONTROL_BAR_WIDTH, CONTROL_BAR_HEIGHT, SWP_SHOWWINDOW);
    ShowWindow(window, SW_SHOW);

    MSG message;
    // The flag is checked before each GetMessageW. A WM_CLOSE posted by close_control_bar wakes a
    // blocked GetMessageW; DefWindowProcW destroys the window on it, and WM_DESTROY then posts the
    // quit. A GetMessageW error of -1 also ends the loop.
    while (!recording_stop.load() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window may already be gone through stop_recording or WM_CLOSE.
    if (IsWindow(window)) {
        ShowWindow(window, SW_HIDE);
        DestroyWindow(window);
    }
}

} // namespace

std::string video_settings_path()
{
    return join_path(config_dir(), ".frameloft_video_settings");
}

bool read_sound_switch()
{
    const auto content = read_file(video_settings_path());
    // A missing or unreadable file means the sound is on.
    return !content || sound_switch_from_text(*content);
}

void write_sound_switch(bool on)
{
    const std::string path = video_settings_path();
    // CREATE_ALWAYS replaces any earlier content with "true" or "false". A file that cannot be
    // opened or written is skipped without a report.
    UniqueFile file(
        CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file)
        (void)write_all(file.get(), on ? "true" : "false");
}

void run_control_bar(int32_t x, int32_t y) noexcept
{
    // An exception that left the thread function would call std::terminate.
    try {
        run_bar(x, y);
    } catch (...) {
        trace_caught_exception(L"control bar thread");
    }
}

void close_control_bar()
{
    recording_stop.exchange(true);
    // The posted message wakes a bar that is blocked in GetMessageW.
    if (HWND bar = control_bar_window.load())
        PostMessageW(bar, WM_CLOSE, 0, 0);
}

ControlBarThread::~ControlBarThread()
{
    let_go();
}

ControlBarThread& ControlBarThread::operator=(ControlBarThread&& other)
{
    if (this != &other) {
        // The thread held so far is let go first, which also asks its bar to close.
        let_go();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

void ControlBarThread::let_go()
{
    if (!thread_.joinable())
        return;
    close_control_bar();
    // Detached rather than joined, so the owner never waits for the bar thread, which ends by
    // itself after its window goes.
    thread_.detach();
}

ControlBarThread start_control_bar(int32_t x, int32_t y)
{
    try {
        // The std::thread constructor can throw std::system_error. In that case the result is an
        // empty ControlBarThread with nothing to let go.
        return ControlBarThread(std::thread(run_control_bar, x, y));
    } catch (...) {
        trace_caught_exception(L"control bar start");
        return {};
    }
}

LRESULT CALLBACK control_bar_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Exceptions must not pass through the window procedure back into the system, so any one is
    // traced and the message returns 0.
    try {
        return handle_message(window, message, wparam, lparam);
    } catch (...) {
        trace_caught_exception(L"control bar window");
        return 0;
    }
}

void draw_control_button(HDC dc, const RECT& rect, COLORREF fill_colour, COLORREF frame_colour, std::string_view text)
{
    fill(dc, rect, fill_colour);
    frame(dc, rect, frame_colour);
    SetBkMode(dc, TRANSPARENT);
    // The text is always white, whatever the button's look.
    SetTextColor(dc, RGB(255, 255, 255));
    draw_centred_text(dc, rect, text);
}

} // namespace frameloft
