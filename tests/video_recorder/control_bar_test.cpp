#include "video_recorder/control_bar.hpp"

#include "capture/pixels.hpp"
#include "capture/screen_capture.hpp"
#include "common/files.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/xdotool.hpp"
#include "support/app_data.hpp"
#include "support/wait_until.hpp"
#include "video_recorder/control_bar_layout.hpp"
#include "video_recorder/recording_flags.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using testing::opaque;
using testing::read_bytes;
using testing::ScopedAppData;
using testing::screen_pixel;
using testing::wait_until;
using testing::write_bytes;
using testing::xdotool;

// One bar on its own thread, as a recording starts it; stopped and waited for at the end.
class Bar {
public:
    Bar(int32_t x, int32_t y, bool sound_on = true)
    {
        recording_stop.exchange(false);
        recording_paused.exchange(false);
        recording_sound_on.exchange(sound_on);
        recording_seconds_left.store(60);
        auto task = std::packaged_task<void()>([x, y] { run_control_bar(x, y); });
        ended_ = task.get_future();
        thread_ = std::thread(std::move(task));
        wait_until([] { return control_bar_window.load() && IsWindowVisible(control_bar_window.load()); });
        window_ = control_bar_window.load();
        if (window_)
            GetWindowRect(window_, &rect_);
    }
    ~Bar()
    {
        close_control_bar();
        ended_.wait_for(20s);
        thread_.join();
    }

    HWND window() const { return window_; }
    const RECT& rect() const { return rect_; }
    bool ended() const { return ended_.wait_for(0s) == std::future_status::ready; }

    // Real pointer input at a point of the bar's client area.
    std::string click(int32_t x, int32_t y) const
    {
        return xdotool({ "mousemove", std::to_string(rect_.left + x), std::to_string(rect_.top + y), "click", "1" });
    }
    std::string point_at(int32_t x, int32_t y) const
    {
        return xdotool({ "mousemove", std::to_string(rect_.left + x), std::to_string(rect_.top + y) });
    }
    // The screen shows a colour at a point of the bar.
    bool shows(int32_t x, int32_t y, COLORREF colour) const
    {
        return wait_until([&] { return screen_pixel(rect_.left + x, rect_.top + y) == testing::opaque(colour); });
    }
    // Some pixel of the status box has the colour (text is drawn in it).
    bool status_box_shows(COLORREF colour) const
    {
        return wait_until([&] {
            auto image = capture_region(rect_.left + STATUS_BOX_RECT.left, rect_.top + STATUS_BOX_RECT.top,
                STATUS_BOX_RECT.right - STATUS_BOX_RECT.left, STATUS_BOX_RECT.bottom - STATUS_BOX_RECT.top);
            if (!image)
                return false;
            for (uint32_t y = 0; y < image->height; ++y)
                for (uint32_t x = 0; x < image->width; ++x)
                    if (testing::rgba_at(*image, x, y) == opaque(colour))
                        return true;
            return false;
        });
    }

private:
    std::thread thread_;
    std::future<void> ended_;
    HWND window_ = nullptr;
    RECT rect_ {};
};

// Somewhere no bar of these tests covers.
std::string pointer_away()
{
    return xdotool({ "mousemove", "640", "780" });
}

class ControlBar : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pointer_away(), ""); }
    ScopedAppData app_data;
};

TEST_F(ControlBar, WindowStandsWhereTheLayoutSays)
{
    const VirtualScreen screen { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    const struct {
        int32_t x, y;
    } regions[] = { { 100, 300 }, { 100, 30 }, { screen.x + screen.width - 100, 400 } };
    for (const auto& region : regions) {
        Bar bar(region.x, region.y);
        ASSERT_NE(bar.window(), nullptr);
        const BarPlace place = control_bar_place(region.x, region.y, screen);
        EXPECT_EQ(bar.rect().left, place.left) << region.x;
        EXPECT_EQ(bar.rect().top, place.top) << region.y;
        EXPECT_EQ(bar.rect().right - bar.rect().left, CONTROL_BAR_WIDTH);
        EXPECT_EQ(bar.rect().bottom - bar.rect().top, CONTROL_BAR_HEIGHT);
        EXPECT_EQ(GetWindowLongW(bar.window(), GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED),
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED);
        wchar_t title[64] {};
        GetWindowTextW(bar.window(), title, 64);
        EXPECT_STREQ(title, L"Frameloft Recording");
    }
    EXPECT_EQ(control_bar_window.load(), nullptr);
}

TEST_F(ControlBar, StopClickedAboveItsFrameStops)
{
    Bar bar(100, 300);
    ASSERT_NE(bar.window(), nullptr);
    ASSERT_EQ(bar.click(200, 3), "");
    EXPECT_TRUE(wait_until([] { return recording_stop.load(); }));
    EXPECT_TRUE(wait_until([&] { return bar.ended(); }));
    EXPECT_EQ(control_bar_window.load(), nullptr);
}

TEST_F(ControlBar, EnterOrEscInTheBarStops)
{
    for (const char* key : { "Return", "Escape" }) {
        SCOPED_TRACE(key);
        Bar bar(100, 300);
        ASSERT_NE(bar.window(), nullptr);
        ASSERT_EQ(bar.point_at(300, 20), "");
        ASSERT_EQ(xdotool({ "key", key }), "");
        EXPECT_TRUE(wait_until([] { return recording_stop.load(); }));
        EXPECT_TRUE(wait_until([&] { return bar.ended(); }));
    }
}

TEST_F(ControlBar, PauseByClickAndByPShowsInTheStatusBox)
{
    Bar bar(100, 300);
    ASSERT_NE(bar.window(), nullptr);
    EXPECT_TRUE(bar.status_box_shows(0xFFFFFF)); // "● REC (60s)"

    ASSERT_EQ(bar.click(130, 40), ""); // the pause button, below its frame
    EXPECT_TRUE(wait_until([] { return recording_paused.load(); }));
    EXPECT_TRUE(bar.status_box_shows(0xFFE070)); // "Resume (P)" under the pointer
    EXPECT_TRUE(bar.shows(90, 8, 0x0E609C)); // the resume look under the pointer

    ASSERT_EQ(bar.point_at(300, 20), ""); // over the status box: no button
    EXPECT_TRUE(bar.status_box_shows(0x21A5FA)); // "❚❚ PAUSED"
    EXPECT_TRUE(bar.shows(90, 8, 0x0A4570));
    ASSERT_EQ(xdotool({ "key", "p" }), "");
    EXPECT_TRUE(wait_until([] { return !recording_paused.load(); }));
    EXPECT_TRUE(bar.status_box_shows(0xFFFFFF));
    ASSERT_EQ(xdotool({ "key", "p" }), "");
    EXPECT_TRUE(wait_until([] { return recording_paused.load(); }));
    EXPECT_FALSE(recording_stop.load());
}

TEST_F(ControlBar, SoundClicksToggleTheSwitchFile)
{
    Bar bar(100, 300);
    ASSERT_NE(bar.window(), nullptr);
    const std::string file = app_data.file(".frameloft_video_settings");
    EXPECT_EQ(video_settings_path(), file);

    ASSERT_EQ(bar.click(40, 1), "");
    EXPECT_TRUE(wait_until([&] { return read_bytes(file) == "false"; }));
    EXPECT_FALSE(recording_sound_on.load());
    EXPECT_FALSE(read_sound_switch());
    EXPECT_TRUE(bar.status_box_shows(0x70FF70)); // "Unmute Sound"
    EXPECT_TRUE(bar.shows(8, 8, 0x444444)); // the off look under the pointer

    ASSERT_EQ(bar.click(40, 20), "");
    EXPECT_TRUE(wait_until([&] { return read_bytes(file) == "true"; }));
    EXPECT_TRUE(recording_sound_on.load());
    EXPECT_TRUE(read_sound_switch());
}

TEST_F(ControlBar, SoundSwitchFileRules)
{
    const std::string file = app_data.file(".frameloft_video_settings");
    EXPECT_TRUE(read_sound_switch()); // missing
    const struct {
        const char* content;
        bool on;
    } cases[]
        = { { "0", false }, { " false \n", false }, { "FALSE", true }, { "no", true }, { "", true }, { "true", true } };
    for (const auto& c : cases) {
        write_bytes(file, c.content);
        EXPECT_EQ(read_sound_switch(), c.on) << '"' << c.content << '"';
    }
    write_sound_switch(false);
    EXPECT_EQ(read_bytes(file), "false");
    write_sound_switch(true);
    EXPECT_EQ(read_bytes(file), "true");
}

TEST_F(ControlBar, ALateEndOfTheLastBarLeavesTheNextBarsHandle)
{
    Bar last(100, 300);
    ASSERT_NE(last.window(), nullptr);
    // The next recording's bar has published itself before the last one handles its close.
    const HWND next = CreateWindowExW(
        0, L"STATIC", L"next bar", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(next, nullptr);
    control_bar_window.store(next);
    PostMessageW(last.window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_until([&] { return last.ended(); }));
    EXPECT_EQ(control_bar_window.load(), next);
    control_bar_window.store(nullptr);
    DestroyWindow(next);
}

TEST_F(ControlBar, NextBarStartsWithoutPointerColoursAndFullCountdown)
{
    {
        Bar bar(100, 300);
        ASSERT_NE(bar.window(), nullptr);
        ASSERT_EQ(bar.point_at(200, 20), "");
        EXPECT_TRUE(bar.shows(180, 8, 0x2B28B8)); // stop under the pointer
        EXPECT_TRUE(bar.status_box_shows(0x7070FF)); // "Finish & Save"
        ASSERT_EQ(bar.click(200, 20), "");
        EXPECT_TRUE(wait_until([&] { return bar.ended(); }));
    }
    ASSERT_EQ(pointer_away(), "");
    Bar next(100, 300, false);
    ASSERT_NE(next.window(), nullptr);
    EXPECT_EQ(control_bar_hover.load(), ControlBarHover::None);
    EXPECT_TRUE(next.shows(180, 8, 0x1E1C7E));
    EXPECT_TRUE(next.shows(8, 8, 0x2B2B2B)); // sound off
    EXPECT_TRUE(next.status_box_shows(0xFFFFFF));
}

} // namespace
} // namespace frameloft
