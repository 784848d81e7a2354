#include "video_recorder/progress_window.hpp"

#include "common/handle.hpp"
#include "overlay/overlay_driver.hpp"
#include "support/wait_until.hpp"
#include "video_recorder/progress_layout.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using testing::screen_shows;
using testing::wait_until;

constexpr COLORREF BACKGROUND = 0x221818;
constexpr COLORREF TOP_LINE = 0x504040;
constexpr COLORREF TRACK = 0x3A3030;
constexpr COLORREF FILL = 0x6045E9;

HWND progress_window()
{
    return FindWindowW(L"FrameloftProcessingOverlay", L"Frameloft Processing");
}

// The window thread, run so that the test can see it end.
std::future<void> start(ProcessingState state)
{
    auto task = std::packaged_task<void()>([state] { run_processing_overlay(state); });
    auto ended = task.get_future();
    std::thread(std::move(task)).detach();
    return ended;
}

TEST(ProgressWindow, ShowsThePercentageNearTheLowerRightCorner)
{
    ProcessingState state = make_processing_state("Processing recording...", 5);
    auto ended = start(state);
    ASSERT_TRUE(wait_until([&] { return state.window->load() && IsWindowVisible(state.window->load()); }));
    HWND window = state.window->load();
    EXPECT_EQ(progress_window(), window);

    RECT rect;
    GetWindowRect(window, &rect);
    const ProgressPlace place = progress_window_place(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(rect.left, place.left);
    EXPECT_EQ(rect.top, place.top);
    EXPECT_EQ(rect.right - rect.left, PROGRESS_WINDOW_WIDTH);
    EXPECT_EQ(rect.bottom - rect.top, PROGRESS_WINDOW_HEIGHT);
    EXPECT_NE(GetForegroundWindow(), window); // shown without taking the focus

    // 5 % is 13 pixels of fill.
    EXPECT_TRUE(screen_shows(rect.left + 14 + 12, rect.top + 43, FILL));
    EXPECT_TRUE(screen_shows(rect.left + 14 + 13, rect.top + 43, TRACK));

    update_progress(state, "Uploading...", 150);
    EXPECT_EQ(state.progress->percent.load(), 100u);
    EXPECT_TRUE(screen_shows(rect.left + 285, rect.top + 43, FILL));

    update_progress(state, "Uploading...", 0);
    EXPECT_TRUE(screen_shows(rect.left + 14, rect.top + 43, TRACK));

    close_processing_overlay(state);
    EXPECT_EQ(ended.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(IsWindow(window));
}

// Read from the window itself, so that what a paint left is seen as soon as it returns.
COLORREF client_pixel(HWND window, int x, int y)
{
    const WindowDc dc(window, GetDC(window));
    return GetPixel(dc.get(), x, y);
}

void mark(HWND window, const RECT& rect, COLORREF colour)
{
    const WindowDc dc(window, GetDC(window));
    const UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc.get(), &rect, brush.get());
}

TEST(ProgressWindow, TopLineIsTheWindowsTopRowAlsoInAPartialRepaint)
{
    ProcessingState state = make_processing_state("Uploading...", 75);
    auto ended = start(state);
    ASSERT_TRUE(wait_until([&] { return state.window->load() && IsWindowVisible(state.window->load()); }));
    HWND window = state.window->load();
    // Right of the text and above the track: only the background and the line reach it.
    constexpr int X = 292;

    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(client_pixel(window, X, 0), TOP_LINE);
    EXPECT_EQ(client_pixel(window, X, 1), BACKGROUND);

    // Marks inside and outside the area repainted, to see that it was repainted and nothing else.
    constexpr COLORREF MARK = RGB(0, 255, 0);
    mark(window, { 0, 0, 300, 62 }, MARK);
    RECT part { 0, 20, 300, 36 };
    InvalidateRect(window, &part, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(client_pixel(window, X, 20), BACKGROUND) << "no line across the middle";
    EXPECT_EQ(client_pixel(window, X, 21), BACKGROUND);
    EXPECT_EQ(client_pixel(window, X, 0), MARK) << "only the area asked for is repainted";
    EXPECT_EQ(client_pixel(window, X, 19), MARK);
    EXPECT_EQ(client_pixel(window, X, 36), MARK);

    close_processing_overlay(state);
    EXPECT_EQ(ended.wait_for(20s), std::future_status::ready);
}

TEST(ProgressWindow, CloseBeforeTheWindowExistsStillEndsIt)
{
    ProcessingState state = make_processing_state("Processing recording...", 5);
    const ProcessingState thread_share = state;
    update_progress(state, "Uploading...", 75); // no window yet: no repaint asked
    close_processing_overlay(state);
    EXPECT_FALSE(state.window);

    auto ended = start(thread_share);
    EXPECT_EQ(ended.wait_for(20s), std::future_status::ready);
    EXPECT_NE(thread_share.window->load(), nullptr);
    EXPECT_FALSE(IsWindow(thread_share.window->load()));
    EXPECT_EQ(progress_window(), nullptr);
}

TEST(ProgressWindow, GuardClosesOnEveryWayOut)
{
    ProcessingState state = make_processing_state("Processing recording...", 5);
    ASSERT_TRUE(show_processing_overlay(state));
    ASSERT_TRUE(wait_until([&] { return state.window->load() != nullptr; }));
    HWND window = state.window->load();
    {
        ProgressWindowGuard guard(state);
    }
    EXPECT_TRUE(wait_until([&] { return !IsWindow(window); }));
}

} // namespace
} // namespace frameloft
