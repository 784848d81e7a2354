#include "overlay/overlay.hpp"

#include "common/trace.hpp"
#include "overlay/overlay_paint.hpp"

#include <windows.h>

namespace frameloft {
namespace {

constexpr wchar_t overlay_class[] = L"FrameloftOverlayClass";

// The overlay's state lives with the thread that runs select_region, never in the window.
OverlayState& overlay_state()
{
    thread_local OverlayState state;
    return state;
}

POINT cursor()
{
    POINT point {};
    if (!GetCursorPos(&point))
        point = { 0, 0 };
    return point;
}

void repaint(HWND window)
{
    InvalidateRect(window, nullptr, FALSE);
}

void on_button_down(HWND window, OverlayState& state)
{
    const POINT at = cursor();
    if (const auto* selected = std::get_if<Selected>(&state.selection)) {
        const ToolbarHover part = toolbar_hit(toolbar_box(*selected, virtual_screen()), at.x, at.y);
        if (part != ToolbarHover::None) {
            // Cancel stores nothing: the result stays Cancelled.
            if (part != ToolbarHover::Cancel)
                state.result = { part == ToolbarHover::Snap ? SelectionKind::Snap : SelectionKind::Video, selected->x,
                    selected->y, selected->width, selected->height };
            DestroyWindow(window);
            return;
        }
    }
    state.selection = Dragging { at.x, at.y, at.x, at.y };
    SetCapture(window);
    repaint(window);
}

void on_mouse_move(HWND window, OverlayState& state)
{
    const POINT at = cursor();
    if (auto* drag = std::get_if<Dragging>(&state.selection)) {
        drag->current_x = at.x;
        drag->current_y = at.y;
        repaint(window);
    } else if (const auto* selected = std::get_if<Selected>(&state.selection)) {
        const ToolbarHover part = toolbar_hit(toolbar_box(*selected, virtual_screen()), at.x, at.y);
        if (part != state.hover) {
            state.hover = part;
            repaint(window);
        }
        TRACKMOUSEEVENT track {
            .cbSize = sizeof(TRACKMOUSEEVENT), .dwFlags = TME_LEAVE, .hwndTrack = window, .dwHoverTime = 0
        };
        TrackMouseEvent(&track);
    }
}

void on_mouse_leave(HWND window, OverlayState& state)
{
    if (state.hover == ToolbarHover::None)
        return;
    state.hover = ToolbarHover::None;
    repaint(window);
}

void on_button_up(HWND window, OverlayState& state)
{
    const bool finished = finish_drag(state, state.mode);
    ReleaseCapture();
    if (finished) {
        ShowWindow(window, SW_HIDE);
        DestroyWindow(window);
    } else {
        repaint(window);
    }
}

void on_key_down(HWND window, OverlayState& state, WPARAM key)
{
    if (key == VK_RETURN) {
        if (const auto* selected = std::get_if<Selected>(&state.selection)) {
            state.result = { SelectionKind::Snap, selected->x, selected->y, selected->width, selected->height };
            DestroyWindow(window);
        }
    } else if (key == VK_ESCAPE) {
        DestroyWindow(window);
    }
}

void on_set_cursor(const OverlayState& state)
{
    const bool on_toolbar = std::holds_alternative<Selected>(state.selection) && state.hover != ToolbarHover::None;
    SetCursor(LoadCursorW(nullptr, on_toolbar ? IDC_ARROW : IDC_CROSS));
}

LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    OverlayState& state = overlay_state();
    switch (message) {
    case WM_LBUTTONDOWN:
        on_button_down(window, state);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(window, state);
        return 0;
    case WM_MOUSELEAVE:
        on_mouse_leave(window, state);
        return 0;
    case WM_LBUTTONUP:
        on_button_up(window, state);
        return 0;
    case WM_KEYDOWN:
        on_key_down(window, state, wparam);
        return 0;
    case WM_SETCURSOR:
        on_set_cursor(state);
        return TRUE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint_overlay(window, state);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT CALLBACK overlay_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return handle_message(window, message, wparam, lparam);
    } catch (...) {
        // Only a text conversion could throw (out of memory): drop the message
        // rather than let the exception cross into the system.
        trace_caught_exception(L"the selection overlay");
        return 0;
    }
}

void register_overlay_class(HINSTANCE module)
{
    const WNDCLASSW window_class { .style = CS_HREDRAW | CS_VREDRAW,
        .lpfnWndProc = overlay_wnd_proc,
        .cbClsExtra = 0,
        .cbWndExtra = 0,
        .hInstance = module,
        .hIcon = LoadIconW(module, MAKEINTRESOURCEW(1)),
        .hCursor = LoadCursorW(nullptr, IDC_CROSS),
        .hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
        .lpszMenuName = nullptr,
        .lpszClassName = overlay_class };
    // Fails harmlessly when an earlier call registered the class.
    RegisterClassW(&window_class);
}

// A quit message posted by someone else (the daemon's own window closing) ends
// the loop while the overlay is still up: take it down and hand the quit on to
// the caller's loop, so neither the veil nor the quit request is lost.
void end_after_foreign_quit(HWND window, const MSG& message, BOOL got)
{
    if (!IsWindow(window))
        return;
    DestroyWindow(window);
    if (got == 0)
        PostQuitMessage(static_cast<int>(message.wParam));
}

// Showing activates the overlay only where this process may take the
// foreground already; a daemon asked through its pipe runs in the background
// and may take it only once its client allowed it. Without the keyboard, Esc
// before the first click would reach the window that was active.
void take_keyboard(HWND window)
{
    if (GetForegroundWindow() != window)
        SetForegroundWindow(window);
}

} // namespace

SelectionResult select_region(CaptureMode mode)
{
    return select_region(mode, system_compositor());
}

SelectionResult select_region(CaptureMode mode, const Compositor& compositor)
{
    OverlayState& state = overlay_state();
    state.mode = mode;
    state.result.kind = SelectionKind::Cancelled;
    state.selection = Idle {};
    state.hover = ToolbarHover::None;

    const HINSTANCE module = GetModuleHandleW(nullptr);
    register_overlay_class(module);
    const VirtualScreen screen = virtual_screen();
    HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, overlay_class, L"Frameloft Overlay",
        WS_POPUP | WS_VISIBLE, screen.x, screen.y, screen.width, screen.height, nullptr, nullptr, module, nullptr);
    if (!window)
        return state.result;
    SetLayeredWindowAttributes(window, 0, OVERLAY_ALPHA, LWA_ALPHA);
    ShowWindow(window, SW_SHOW);
    take_keyboard(window);

    MSG message {};
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    end_after_foreign_quit(window, message, got);
    // Destroying the window only asks for it to be taken off the screen.
    wait_for_screen_update(compositor);
    return state.result;
}

} // namespace frameloft
