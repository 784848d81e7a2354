// The settings window made in this process, where its fonts can be read and
// where WM_DPICHANGED can carry its rectangle.
#include "common/utf.hpp"
#include "settings_window.hpp"
#include "support/app_data.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

// A control's position and size in the window's client coordinates; == and << let gtest compare
// and print it.
struct Place {
    LONG x, y, width, height;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& place)
{
    return out << place.x << ", " << place.y << ", " << place.width << " x " << place.height;
}

struct LogicalFont {
    LONG height;
    LONG weight;
    BYTE quality;
    std::wstring face;
    bool operator==(const LogicalFont&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LogicalFont& font)
{
    return out << "height " << font.height << ", weight " << font.weight << ", quality " << int(font.quality) << ", "
               << to_utf8(font.face);
}

// Reads the height, weight, quality and face name from the font's LOGFONTW.
LogicalFont logical_font(HFONT font)
{
    LOGFONTW logical {};
    GetObjectW(font, sizeof(logical), &logical);
    return { logical.lfHeight, logical.lfWeight, logical.lfQuality, logical.lfFaceName };
}

HFONT font_of(HWND control)
{
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

std::wstring text_of(HWND window)
{
    wchar_t text[256] {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The outer size of the window for a client area of the given size.
SIZE outer_size(int width, int height)
{
    RECT rect { 0, 0, width, height };
    // The style must match the settings window's frame for the client size to come out as asked.
    // The layout test asserts that it does.
    AdjustWindowRectEx(&rect, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0);
    return { rect.right - rect.left, rect.bottom - rect.top };
}

// The window stays hidden, so that it never meets the input of other tests
// on a shared display; a hidden window is sized and laid out all the same.
class SettingsWindowInProcess : public ::testing::Test {
protected:
    // open_settings_window creates the window in this process. The ASSERT ends the test early when
    // creation fails.
    void SetUp() override
    {
        window_ = open_settings_window();
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        if (window_)
            DestroyWindow(window_);
        // WM_DESTROY posted the quit message that ends the program's loop.
        MSG message;
        // Drains the queue, including the quit message that WM_DESTROY posts, so nothing is left
        // to reach the next test.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) { }
    }

    std::vector<HWND> children() const
    {
        std::vector<HWND> list;
        // Only direct children are gathered, in z-order.
        for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            list.push_back(child);
        return list;
    }

    Place place(HWND control) const
    {
        RECT rect {};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
        return { rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
    }

    // Every control but the tab control and the two buttons, where it stands.
    std::map<HWND, Place> fixed_places() const
    {
        const SettingsWindowState& state = settings_window_state();
        std::map<HWND, Place> places;
        for (const HWND child : children()) {
            if (child != state.tab_control && child != state.save_button && child != state.cancel_button)
                places[child] = place(child);
        }
        return places;
    }

    // The tab control and the buttons as a layout for this client size puts them.
    void expect_layout_for(LONG width, LONG height, const char* what) const
    {
        const SettingsWindowState& state = settings_window_state();
        // The rule worked at 640 x 490: tabs at 16, 52, 608 x 390, leaving 48 below. Save sits at
        // 382, 444 and Cancel at 518, 444, so Cancel ends 16 from the right edge and Save ends 12
        // before Cancel.
        EXPECT_EQ(place(state.tab_control), (Place { 16, 52, width - 32, height - 100 })) << what;
        EXPECT_EQ(place(state.save_button), (Place { width - 258, height - 46, 124, 34 })) << what;
        EXPECT_EQ(place(state.cancel_button), (Place { width - 122, height - 46, 106, 34 })) << what;
    }

    ScopedAppData app_data_;
    TempFolder home_;
    ScopedVariable profile_ { L"USERPROFILE", to_wide(home_.path()) };
    ScopedVariable public_ { L"PUBLIC", std::nullopt };
    HWND window_ = nullptr;
};

TEST_F(SettingsWindowInProcess, GivesTheTwoTitleLabelsTheTitleFontAndAllElseTheBodyFont)
{
    const SettingsWindowState& state = settings_window_state();
    // The title font is semi-bold at height 22 and the body font normal at 20, both Segoe UI at
    // proof quality.
    EXPECT_EQ(logical_font(state.title_font.get()), (LogicalFont { 22, FW_SEMIBOLD, PROOF_QUALITY, L"Segoe UI" }));
    EXPECT_EQ(logical_font(state.body_font.get()), (LogicalFont { 20, FW_NORMAL, PROOF_QUALITY, L"Segoe UI" }));

    const std::wstring titles[]
        = { L"Frameloft API Key: (Copy from your profile page and paste below)", L"Frameloft Video Settings" };
    int title_labels = 0;
    const std::vector<HWND> controls = children();
    // The window must have exactly 25 children, and each must carry one of the two fonts.
    ASSERT_EQ(controls.size(), 25u);
    for (const HWND control : controls) {
        const std::wstring text = text_of(control);
        const bool title = text == titles[0] || text == titles[1];
        title_labels += title ? 1 : 0;
        EXPECT_EQ(font_of(control), title ? state.title_font.get() : state.body_font.get())
            << to_utf8(text) << " " << GetDlgCtrlID(control);
    }
    EXPECT_EQ(title_labels, 2);
}

TEST_F(SettingsWindowInProcess, LaysOutTheTabsAndButtonsForEachClientSize)
{
    const std::map<HWND, Place> before = fixed_places();
    // The sizes include smaller and larger client areas than the default. After every resize the
    // controls outside the layout must not have moved.
    const SIZE sizes[] = { { 800, 560 }, { 500, 300 }, { 640, 490 } };
    for (const SIZE size : sizes) {
        const SIZE outer = outer_size(size.cx, size.cy);
        // SWP_NOMOVE makes the 0, 0 position ignored, so only the size changes.
        SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client {};
        GetClientRect(window_, &client);
        ASSERT_EQ(client.right, size.cx);
        ASSERT_EQ(client.bottom, size.cy);
        const std::string what = std::to_string(size.cx) + " x " + std::to_string(size.cy);
        expect_layout_for(size.cx, size.cy, what.c_str());
        EXPECT_EQ(fixed_places(), before) << what;
    }
}

// WM_SIZE as minimising or a tiny client area sends it: each part moves only
// when the size leaves room for it.
struct SmallSizeCase {
    LONG width, height;
    bool tabs_move, buttons_move;
};

TEST_F(SettingsWindowInProcess, MovesNothingThatTheClientSizeHasNoRoomFor)
{
    // The cases mark the edges: the tabs move only at a width of at least 41 and a height of at
    // least 101. The buttons move only at a width of at least 201 and a height of at least 41.
    const SmallSizeCase cases[] = {
        { 0, 0, false, false },
        { 300, 100, false, true },
        { 300, 40, false, false },
        { 200, 101, true, false },
        { 40, 300, false, false },
        { 41, 101, true, false },
        { 201, 101, true, true },
        { 201, 41, false, true },
    };
    const SettingsWindowState& state = settings_window_state();
    for (const SmallSizeCase& c : cases) {
        // Each case first resets the layout to 640 x 490, so "not moved" means keeping that
        // layout.
        SendMessageW(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 490));
        const Place tabs = place(state.tab_control);
        const Place save = place(state.save_button);
        const Place cancel = place(state.cancel_button);
        // WM_SIZE is sent directly, so only the layout handler runs and the window itself keeps
        // its size.
        SendMessageW(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height));
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        const Place moved_tabs { 16, 52, c.width - 32, c.height - 100 };
        const Place moved_save { c.width - 258, c.height - 46, 124, 34 };
        const Place moved_cancel { c.width - 122, c.height - 46, 106, 34 };
        EXPECT_EQ(place(state.tab_control), c.tabs_move ? moved_tabs : tabs) << what;
        EXPECT_EQ(place(state.save_button), c.buttons_move ? moved_save : save) << what;
        EXPECT_EQ(place(state.cancel_button), c.buttons_move ? moved_cancel : cancel) << what;
    }
}

TEST_F(SettingsWindowInProcess, FollowsTheRectangleThatADpiChangeSuggests)
{
    const SettingsWindowState& state = settings_window_state();
    const std::map<HWND, Place> before = fixed_places();
    // The suggested rectangle is 960 x 735 at 40, 30. The wParam carries the new DPI in both
    // halves, and the lParam points at the rectangle the window should take.
    RECT suggested { 40, 30, 40 + 960, 30 + 735 };
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));

    RECT now {};
    GetWindowRect(window_, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(now.right, suggested.right);
    EXPECT_EQ(now.bottom, suggested.bottom);
    RECT client {};
    GetClientRect(window_, &client);
    // These checks ensure the client area really grew, so the layout check runs at a new size.
    ASSERT_GT(client.right, 640);
    ASSERT_GT(client.bottom, 490);
    expect_layout_for(client.right, client.bottom, "after the DPI change");
    // Fonts and every other control keep their pixel sizes and places.
    EXPECT_EQ(fixed_places(), before);
    EXPECT_EQ(logical_font(state.body_font.get()).height, 20);
    EXPECT_EQ(logical_font(state.title_font.get()).height, 22);
    // No control was given a font made for the new DPI.
    for (const HWND control : children())
        EXPECT_TRUE(font_of(control) == state.body_font.get() || font_of(control) == state.title_font.get());
}

} // namespace
} // namespace frameloft
