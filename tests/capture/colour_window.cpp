#include "capture/colour_window.hpp"

#include "common/handle.hpp"

#include <future>

namespace frameloft::testing {
namespace {

constexpr wchar_t class_name[] = L"FrameloftTestColourWindow";
constexpr UINT keep_busy_message = WM_APP + 1;

} // namespace

ColourWindow::ColourWindow(RECT screen_rect, COLORREF background, std::vector<Block> blocks)
    : background_(background)
    , blocks_(std::move(blocks))
{
    std::promise<HWND> created;
    thread_ = NativeThread([this, screen_rect, &created] { run(screen_rect, created); });
    window_ = created.get_future().get();
}

ColourWindow::~ColourWindow()
{
    release();
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
}

void ColourWindow::repaint(COLORREF background, std::vector<Block> blocks)
{
    {
        std::lock_guard lock(mutex_);
        background_ = background;
        blocks_ = std::move(blocks);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

bool ColourWindow::keep_busy()
{
    ResetEvent(released_.get());
    ResetEvent(busy_.get());
    return PostMessageW(window_, keep_busy_message, 0, 0) && WaitForSingleObject(busy_.get(), 20000) == WAIT_OBJECT_0;
}

void ColourWindow::release()
{
    SetEvent(released_.get());
}

void ColourWindow::run(RECT screen_rect, std::promise<HWND>& created)
{
    const WNDCLASSW window_class { .style = 0,
        .lpfnWndProc = window_proc,
        .cbClsExtra = 0,
        .cbWndExtra = 0,
        .hInstance = GetModuleHandleW(nullptr),
        .hIcon = nullptr,
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .hbrBackground = nullptr,
        .lpszMenuName = nullptr,
        .lpszClassName = class_name };
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, class_name, L"Frameloft test colours", WS_POPUP | WS_VISIBLE, screen_rect.left,
        screen_rect.top, screen_rect.right - screen_rect.left, screen_rect.bottom - screen_rect.top, nullptr, nullptr,
        GetModuleHandleW(nullptr), this);
    created.set_value(window);
    if (!window)
        return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
}

void ColourWindow::paint(HWND window)
{
    const PaintDc paint(window);
    RECT client;
    GetClientRect(window, &client);
    // Drawn off the screen and copied in one piece: a frame read while the
    // blocks are drawn shows the last picture or the next, never a mix.
    const UniqueMemoryDc memory(CreateCompatibleDC(paint.get()));
    const UniqueBitmap bitmap(CreateCompatibleBitmap(paint.get(), client.right, client.bottom));
    const SelectedObject selected(memory.get(), bitmap.get());
    {
        std::lock_guard lock(mutex_);
        const UniqueBrush background(CreateSolidBrush(background_));
        FillRect(memory.get(), &client, background.get());
        for (const Block& block : blocks_) {
            const UniqueBrush brush(CreateSolidBrush(block.colour));
            FillRect(memory.get(), &block.rect, brush.get());
        }
    }
    BitBlt(paint.get(), 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK ColourWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ColourWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        self->paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case keep_busy_message:
        SetEvent(self->busy_.get());
        WaitForSingleObject(self->released_.get(), INFINITE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace frameloft::testing
