/*
 * Shows a topmost progress popup on a detached thread of its own and lets the session update or
 * close it through the shared parts of a ProcessingState. update_progress stores the percentage
 * atomically and the text under text_lock, then invalidates the window, and paint reads both back
 * through a WindowRecord kept in GWLP_USERDATA. A close sets closing and posts WM_CLOSE, and the
 * window thread tests closing after publishing its handle.
 */
#include "video_recorder/progress_window.hpp"

#include "common/handle.hpp"
#include "common/message_loop.hpp"
#include "common/scope_exit.hpp"
#include "common/trace.hpp"
#include "common/utf.hpp"
#include "video_recorder/progress_layout.hpp"

#include <thread>

namespace frameloft {
namespace {

constexpr wchar_t PROCESSING_CLASS[] = L"FrameloftProcessingOverlay";
constexpr COLORREF BACKGROUND = 0x221818;
constexpr COLORREF TOP_LINE = 0x504040;
constexpr COLORREF TRACK = 0x3A3030;
constexpr COLORREF FILL = 0x6045E9;

// What the window procedure reads; the window's creation data and user data.
struct WindowRecord {
    // Shared ownership keeps the progress alive for painting after the session has let its state
    // go.
    std::shared_ptr<ProgressShared> progress;
};

void fill(HDC dc, const RECT& rect, COLORREF colour)
{
    UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &rect, brush.get());
}

void draw_line(HDC dc, const std::string& line)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    UniqueFont font(CreateFontW(16, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
    const auto selected = select_into(dc, font.get());
    // The text uses the same horizontal span as the bar's track, above the track's top at 38.
    RECT text_rect { 14, 8, 286, 30 };
    const std::wstring wide = to_wide(line);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text_rect, DT_SINGLELINE | DT_VCENTER);
}

void paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    // The paint rectangle is needed, so not PaintDc; EndPaint on every way out.
    const ScopeExit end_paint([&] { EndPaint(window, &ps); });
    fill(dc, ps.rcPaint, BACKGROUND);
    // The line is the window's top row: a repaint of an area below it draws
    // none (an upside-down rectangle would still be filled).
    if (ps.rcPaint.top < 1)
        fill(dc, { ps.rcPaint.left, 0, ps.rcPaint.right, 1 }, TOP_LINE);

    std::string line = "Processing... 0%";
    int32_t width = 0;
    if (const auto* record = reinterpret_cast<const WindowRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        const uint32_t percent = capped_percent(record->progress->percent.load());
        std::string text;
        {
            // The text is copied under the lock, so drawing does not hold the lock.
            std::lock_guard lock(record->progress->text_lock);
            text = record->progress->text;
        }
        line = progress_line(text, percent);
        width = progress_fill_width(percent);
    }
    draw_line(dc, line);

    fill(dc, { PROGRESS_TRACK_LEFT, PROGRESS_TRACK_TOP, PROGRESS_TRACK_RIGHT, PROGRESS_TRACK_BOTTOM }, TRACK);
    if (width > 0)
        fill(dc, { PROGRESS_TRACK_LEFT, PROGRESS_TRACK_TOP, PROGRESS_TRACK_LEFT + width, PROGRESS_TRACK_BOTTOM }, FILL);
}

LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // lpCreateParams is record.get() from run_window; later messages read it back from the
        // user data.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    case WM_DESTROY:
        // DefWindowProcW destroys the window on WM_CLOSE, which leads here; WM_QUIT is then posted
        // to this thread's queue.
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

void run_window(const ProcessingState& state)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const WNDCLASSW window_class {
        .lpfnWndProc = processing_wnd_proc,
        .hInstance = instance,
        .lpszClassName = PROCESSING_CLASS,
    };
    // Registering again on a later run fails because the class already exists, and CreateWindowExW
    // still finds it.
    RegisterClassW(&window_class);

    const ProgressPlace place = progress_window_place(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The record must outlive the window: it is freed only when this function returns, after the
    // destroy below.
    auto record = std::make_unique<WindowRecord>(WindowRecord { state.progress });
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PROCESSING_CLASS, L"Frameloft Processing", WS_POPUP,
        place.left, place.top, PROGRESS_WINDOW_WIDTH, PROGRESS_WINDOW_HEIGHT, nullptr, nullptr, instance, record.get());
    if (!window)
        return;

    state.window->exchange(window);
    // A close that came before the handle was published posted nothing.
    if (state.closing->load())
        PostMessageW(window, WM_CLOSE, 0, 0);
    ShowWindow(window, SW_SHOWNOACTIVATE);

    run_message_loop();
    // Normally the window is already gone; this covers a loop that ended some other way while the
    // record still lives.
    if (IsWindow(window))
        DestroyWindow(window);
}

} // namespace

ProcessingState make_processing_state(std::string_view text, uint32_t percent)
{
    ProcessingState state {
        .window = std::make_shared<std::atomic<HWND>>(nullptr),
        .progress = std::make_shared<ProgressShared>(),
        .closing = std::make_shared<std::atomic<bool>>(false),
    };
    state.progress->percent.store(capped_percent(percent));
    state.progress->text = std::string(text);
    return state;
}

void run_processing_overlay(ProcessingState state) noexcept
{
    try {
        run_window(state);
    } catch (...) {
        trace_caught_exception(L"progress window thread");
    }
}

void update_progress(const ProcessingState& state, std::string_view text, uint32_t percent)
{
    // A closed state has been reset to empty, so updates after a close do nothing.
    if (!state.progress)
        return;
    state.progress->percent.store(capped_percent(percent));
    {
        std::lock_guard lock(state.progress->text_lock);
        state.progress->text = std::string(text);
    }
    // Before the window exists there is nothing to invalidate; its first paint reads the new
    // values.
    if (HWND window = state.window->load())
        InvalidateRect(window, nullptr, FALSE);
}

void close_processing_overlay(ProcessingState& state)
{
    if (!state.window)
        return;
    // closing is stored before the handle is read, and the window thread publishes its handle
    // before reading closing, so at least one of them sees the other and posts WM_CLOSE.
    state.closing->store(true);
    if (HWND window = state.window->load())
        PostMessageW(window, WM_CLOSE, 0, 0);
    // Drops this hold; the window thread keeps its own copies, and a second close returns early.
    state = {};
}

bool show_processing_overlay(const ProcessingState& state)
{
    try {
        // The thread gets its own copy of the state's shared pointers and is never joined.
        std::thread(run_processing_overlay, state).detach();
        return true;
    } catch (...) {
        return false;
    }
}

LRESULT CALLBACK processing_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return handle_message(window, message, wparam, lparam);
    } catch (...) {
        trace_caught_exception(L"progress window");
        return 0;
    }
}

} // namespace frameloft
