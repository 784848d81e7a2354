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

// A combination such as "ctrl+shift+a" as a user types it: the modifiers
// go down, the key goes down and up, and the modifiers are let go after it
// (xdotool's own "key ctrl+a" lets them go before the key).
std::vector<std::string> typed(const std::string& combination)
{
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t plus = combination.find('+', from);
        parts.push_back(combination.substr(from, plus - from));
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    std::vector<std::string> arguments;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        arguments.insert(arguments.end(), { "keydown", parts[i] });
    arguments.insert(arguments.end(), { "key", parts.back() });
    for (size_t i = parts.size() - 1; i-- > 0;)
        arguments.insert(arguments.end(), { "keyup", parts[i] });
    return arguments;
}

std::string describe(const std::vector<std::string>& keys)
{
    std::ostringstream text;
    for (const std::string& key : keys)
        text << key << ' ';
    return text.str();
}

// How PrintScreen was pressed in the box before the lone key-up comes.
enum class PressBefore {
    whole, // down and up in the box
    alt_held_through, // down and up with Alt held: WM_SYSKEYDOWN and WM_SYSKEYUP
    released_off_the_box, // down in the box, up on a button that took the focus meanwhile
};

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

    // xdotool arguments that move the pointer to the middle of a control.
    std::vector<std::string> point_at(HWND control) const
    {
        const RECT rect = program_.client_rect(control);
        const POINT point = program_.screen_point((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return { "mousemove", std::to_string(point.x), std::to_string(point.y) };
    }

    std::vector<std::string> click(HWND box) const
    {
        std::vector<std::string> arguments = point_at(box);
        arguments.insert(arguments.end(), { "click", "1" });
        return arguments;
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

    // xdotool arguments that press PrintScreen in the screenshot box, which has the focus.
    std::vector<std::string> press_print_screen(PressBefore press) const
    {
        switch (press) {
        case PressBefore::whole:
            return { "key", "Print" };
        case PressBefore::alt_held_through:
            return { "keydown", "Alt_L", "keydown", "Print", "keyup", "Print", "keyup", "Alt_L" };
        case PressBefore::released_off_the_box:
            break;
        }
        // The button takes the focus as the mouse goes down on it; the mouse
        // goes up off it, so it is not clicked.
        std::vector<std::string> arguments = { "keydown", "Print" };
        const std::vector<std::string> on_button = point_at(program_.control(IDC_CANCEL));
        arguments.insert(arguments.end(), on_button.begin(), on_button.end());
        arguments.insert(arguments.end(), { "mousedown", "1", "keyup", "Print" });
        const std::vector<std::string> off_button = point_at(screenshot_);
        arguments.insert(arguments.end(), off_button.begin(), off_button.end());
        arguments.insert(arguments.end(), { "mouseup", "1" });
        return arguments;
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
        for (const std::string& key : c.keys) {
            const std::vector<std::string> keys = typed(key);
            arguments.insert(arguments.end(), keys.begin(), keys.end());
        }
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

// A key-up posted alone, as Windows 10 and 11 send PrintScreen (Wine sends a
// key-down as well), with a modifier held on the keyboard for real, after a
// press of PrintScreen whose key-up must not hold back the lone one.
struct KeyUpCase {
    PressBefore before;
    const char* held; // xdotool name of the held modifier, or none
    const wchar_t* held_with_f9; // the text that F9 gives with the held modifier
    UINT message;
    UINT virtual_key;
    std::optional<std::wstring> text; // none: the key-up changes nothing
};

const KeyUpCase KEY_UP_CASES[] = {
    { PressBefore::whole, nullptr, L"F9", WM_KEYUP, VK_SNAPSHOT, L"PrintScreen" },
    { PressBefore::whole, "Control_L", L"Ctrl + F9", WM_KEYUP, VK_SNAPSHOT, L"Ctrl + PrintScreen" },
    { PressBefore::whole, "Shift_L", L"Shift + F9", WM_KEYUP, VK_SNAPSHOT, L"Shift + PrintScreen" },
    { PressBefore::whole, "Alt_L", L"Alt + F9", WM_SYSKEYUP, VK_SNAPSHOT, L"Alt + PrintScreen" },
    { PressBefore::whole, "Control_L", L"Ctrl + F9", WM_KEYUP, 'A', std::nullopt },
    { PressBefore::whole, "Alt_L", L"Alt + F9", WM_SYSKEYUP, VK_F10, std::nullopt },
    { PressBefore::whole, nullptr, L"F9", WM_KEYUP, VK_BACK, std::nullopt },
    { PressBefore::whole, nullptr, L"F9", WM_KEYUP, VK_SPACE, std::nullopt },
    { PressBefore::alt_held_through, nullptr, L"F9", WM_KEYUP, VK_SNAPSHOT, L"PrintScreen" },
    { PressBefore::released_off_the_box, nullptr, L"F9", WM_KEYUP, VK_SNAPSHOT, L"PrintScreen" },
    { PressBefore::released_off_the_box, "Control_L", L"Ctrl + F9", WM_KEYUP, VK_SNAPSHOT, L"Ctrl + PrintScreen" },
};

std::string describe(PressBefore press)
{
    switch (press) {
    case PressBefore::whole:
        return "after a whole press";
    case PressBefore::alt_held_through:
        return "after a press with Alt held";
    case PressBefore::released_off_the_box:
        return "after a press released off the box";
    }
    return "";
}

// A key-up's lParam: one repeat, the key was down, it goes up; Alt held for the system key-up.
LPARAM key_up_lparam(UINT message, UINT virtual_key)
{
    const LPARAM scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
    return 1 | (scan << 16) | (message == WM_SYSKEYUP ? 1 << 29 : 0) | (1 << 30) | (LPARAM(1) << 31);
}

TEST_F(HotkeyBoxes, TakePrintScreensKeyUpAsItsPress)
{
    for (const KeyUpCase& c : KEY_UP_CASES) {
        const std::string what = describe(c.before) + ", " + std::string(c.held ? c.held : "no modifier") + " key-up "
            + std::to_string(c.virtual_key);
        std::vector<std::string> arguments = click(screenshot_);
        const std::vector<std::string> press = press_print_screen(c.before);
        arguments.insert(arguments.end(), press.begin(), press.end());
        const std::vector<std::string> back = click(screenshot_);
        arguments.insert(arguments.end(), back.begin(), back.end());
        if (c.held)
            arguments.insert(arguments.end(), { "keydown", c.held });
        arguments.insert(arguments.end(), { "key", "F9" });
        ASSERT_EQ(xdotool(arguments), "") << what;
        // Once F9 shows (with the held modifier), the box's thread has had
        // every key before it and knows the modifier is down.
        ASSERT_TRUE(wait_until([&] { return program_.text(screenshot_) == c.held_with_f9; })) << what;
        program_.send(screenshot_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"before"));
        program_.send(video_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-"));

        PostMessageW(screenshot_, c.message, c.virtual_key, key_up_lparam(c.message, c.virtual_key));
        // Posted messages of one thread arrive in order: once this key press
        // shows, the key-up before it has been handled.
        PostMessageW(video_, WM_KEYDOWN, VK_F9, 1);
        EXPECT_TRUE(wait_until([&] { return program_.text(video_) != L"-"; })) << what;
        EXPECT_EQ(program_.text(screenshot_), c.text.value_or(L"before")) << what;

        if (c.held) {
            ASSERT_EQ(xdotool({ "keyup", c.held }), "") << what;
        }
        ASSERT_TRUE(settled()) << what;
    }
}

TEST_F(HotkeyBoxes, ReadModifiersAsTheKeyGoesDown)
{
    const struct {
        std::vector<std::string> keys; // xdotool arguments
        std::wstring text;
    } cases[] = {
        // S first and Ctrl afterwards: the later Ctrl alone changes nothing.
        { { "keydown", "s", "keydown", "Control_L", "keyup", "Control_L", "keyup", "s" }, L"S" },
        // Where PrintScreen's key-down comes, its key-up changes nothing,
        // whichever modifiers have been let go or pressed by then.
        { { "keydown", "Control_L", "keydown", "Print", "keyup", "Control_L", "keyup", "Print" },
            L"Ctrl + PrintScreen" },
        { { "keydown", "Shift_L", "keydown", "Print", "keyup", "Shift_L", "keyup", "Print" }, L"Shift + PrintScreen" },
        { { "keydown", "Print", "keydown", "Control_L", "keyup", "Print", "keyup", "Control_L" }, L"PrintScreen" },
    };
    for (const auto& c : cases) {
        const std::string what = describe(c.keys);
        program_.send(screenshot_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"before"));
        std::vector<std::string> arguments = click(screenshot_);
        arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
        ASSERT_EQ(xdotool(arguments), "") << what;
        ASSERT_TRUE(settled()) << what;
        EXPECT_EQ(program_.text(screenshot_), c.text) << what;
    }
}

} // namespace
} // namespace frameloft
