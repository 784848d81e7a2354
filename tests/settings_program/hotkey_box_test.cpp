#include "common/utf.hpp"
#include "hotkey/hotkey_text.hpp"
#include "overlay/xdotool.hpp"
#include "settings_process.hpp"
#include "settings_window.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

constexpr std::uint32_t CTRL = HOTKEY_MOD_CONTROL;
constexpr std::uint32_t ALT = HOTKEY_MOD_ALT;
constexpr std::uint32_t SHIFT = HOTKEY_MOD_SHIFT;
constexpr std::uint32_t WIN = HOTKEY_MOD_WIN;

// xdotool key names pressed in turn; the box's text afterwards, or none when
// it must not change; and the keys that the text stands for.
struct HotkeyCase {
    std::vector<std::string> keys;
    std::optional<std::wstring> text;
    std::uint32_t modifiers = 0;
    std::uint32_t virtual_key = 0;
};

const HotkeyCase CASES[] = {
    { { "ctrl+j" }, L"Ctrl + J", CTRL, 'J' },
    { { "ctrl+alt+shift+super+F12" }, L"Ctrl + Alt + Shift + Win + F12", CTRL | ALT | SHIFT | WIN, 0x7B },
    { { "alt+F4" }, L"Alt + F4", ALT, 0x73 },
    { { "a" }, L"A", 0, 'A' },
    { { "Caps_Lock", "a", "Caps_Lock" }, L"A", 0, 'A' },
    { { "shift+a" }, L"Shift + A", SHIFT, 'A' },
    { { "Tab" }, L"Tab", 0, 0x09 },
    { { "space" }, L"Space", 0, 0x20 },
    { { "grave" }, L"`", 0, 0xC0 },
    { { "ctrl+7" }, L"Ctrl + 7", CTRL, '7' },
    { { "F10" }, L"F10", 0, 0x79 },
    { { "shift+Print" }, L"Shift + PrintScreen", SHIFT, 0x2C },
    { { "Shift_L" }, std::nullopt },
    { { "Control_L" }, std::nullopt },
    { { "Alt_L" }, std::nullopt },
    { { "Super_L" }, std::nullopt },
    { { "Caps_Lock", "Caps_Lock" }, std::nullopt },
    { { "KP_5" }, std::nullopt },
    { { "ctrl+KP_5" }, std::nullopt },
    { { "F13" }, std::nullopt },
    { { "Left" }, std::nullopt },
    { { "shift+Down" }, std::nullopt },
    { { "Return" }, std::nullopt },
    { { "ctrl+Return" }, std::nullopt },
    { { "Insert" }, std::nullopt },
    { { "alt+Insert" }, std::nullopt },
    { { "Escape" }, std::nullopt },
    { { "BackSpace" }, L"" },
    { { "ctrl+BackSpace" }, L"" },
    { { "Delete" }, L"" },
    { { "shift+Delete" }, L"" },
};

std::string describe(const std::vector<std::string>& keys)
{
    std::ostringstream text;
    for (const std::string& key : keys)
        text << key << ' ';
    return text.str();
}

class HotkeyBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(program_.start(), "");
        program_.send(program_.control(IDC_TABS), TCM_SETCURFOCUS, 2);
        screenshot_ = program_.control(IDC_HOTKEY_SCREENSHOT);
        video_ = program_.control(IDC_HOTKEY_VIDEO);
        ASSERT_TRUE(wait_until([&] { return IsWindowVisible(screenshot_) && IsWindowVisible(video_); }));
    }

    std::vector<std::string> click(HWND box) const
    {
        const RECT rect = program_.client_rect(box);
        const POINT point = program_.screen_point((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return { "mousemove", std::to_string(point.x), std::to_string(point.y), "click", "1" };
    }

    // Input reaches the program in order: once a key pressed later in the
    // other box has shown, every key before it has been handled.
    [[nodiscard]] bool settled() const
    {
        program_.send(video_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-"));
        std::vector<std::string> arguments = click(video_);
        arguments.insert(arguments.end(), { "key", "F9" });
        return xdotool(arguments).empty() && wait_until([&] { return program_.text(video_) == L"F9"; });
    }

    HWND focus() const
    {
        GUITHREADINFO info { .cbSize = sizeof(GUITHREADINFO) };
        GetGUIThreadInfo(GetWindowThreadProcessId(program_.window(), nullptr), &info);
        return info.hwndFocus;
    }

    SettingsProcess program_;
    HWND screenshot_ = nullptr;
    HWND video_ = nullptr;
};

TEST_F(HotkeyBoxes, WriteTheCombinationThatIsPressed)
{
    for (const HotkeyCase& c : CASES) {
        const std::string what = describe(c.keys);
        program_.send(screenshot_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"before"));
        std::vector<std::string> arguments = click(screenshot_);
        for (const std::string& key : c.keys)
            arguments.insert(arguments.end(), { "key", key });
        ASSERT_EQ(xdotool(arguments), "") << what;

        if (c.text) {
            EXPECT_TRUE(wait_until([&] { return program_.text(screenshot_) == *c.text; }))
                << what << "gave " << to_utf8(program_.text(screenshot_));
            EXPECT_EQ(focus(), screenshot_) << what;
        }
        ASSERT_TRUE(settled()) << what;
        EXPECT_EQ(program_.text(screenshot_), c.text.value_or(L"before")) << what;
        EXPECT_TRUE(program_.running()) << what;
        if (c.text && !c.text->empty()) {
            const auto parsed = parse_hotkey(to_utf8(*c.text));
            ASSERT_TRUE(parsed) << what;
            EXPECT_EQ(parsed->modifiers, c.modifiers | HOTKEY_MOD_NOREPEAT) << what;
            EXPECT_EQ(parsed->virtual_key, c.virtual_key) << what;
        }
    }
}

TEST_F(HotkeyBoxes, ReadModifiersAsTheKeyGoesDown)
{
    // S first and Ctrl afterwards: the later Ctrl alone changes nothing.
    std::vector<std::string> arguments = click(screenshot_);
    arguments.insert(arguments.end(), { "keydown", "s", "keydown", "Control_L", "keyup", "Control_L", "keyup", "s" });
    ASSERT_EQ(xdotool(arguments), "");
    ASSERT_TRUE(settled());
    EXPECT_EQ(program_.text(screenshot_), L"S");
}

} // namespace
} // namespace frameloft
