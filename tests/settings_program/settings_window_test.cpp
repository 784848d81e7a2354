/*
 * Tests of the settings program, started as its own process through SettingsProcess and inspected
 * with Win32 calls and messages on its window. FRESH_CONTROLS describes every control a first
 * start should make, and the fixture's helpers find each one by id or label text and compare its
 * class, styles, rectangle and value. Other tests write settings.json, config.toml or desktop
 * shortcuts before start() and check the controls' initial values. One test switches tabs and
 * checks which controls are visible. The last test runs a build whose window maker fails and reads
 * its exit code and error text.
 */
#include "common/utf.hpp"
#include "config/config.hpp"
#include "config/config_toml.hpp"
#include "settings/settings.hpp"
#include "settings/settings_json.hpp"
#include "settings_process.hpp"
#include "settings_window.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

// Kind picks the class and styles that class_and_style expects; Tab's first three values are also
// the tab indices 0, 1 and 2, which the tab test uses to index its lists.
enum class Kind { label, box, password_box, checkbox, list, button };
enum class Tab { general, advanced, hotkeys, none };

// What one control looks like right after a fresh start.
struct ExpectedControl {
    Kind kind;
    std::wstring text; // labels and buttons: their text; boxes: their initial text
    // Zero for labels, which find() then looks up by their text instead of by id.
    int id;
    // Despite the RECT, right and bottom hold width and height; for lists the height is that of
    // the field and the dropped list together.
    RECT rect; // x, y, width, height
    Tab tab;
    int value = 0; // checkboxes: checked or not; lists: the selected item
    std::vector<std::wstring> items = {};
};

// The order counts: the fresh-start test expects the window's children in exactly this order after
// the tab control, and the tab test expects 9 general, 7 advanced and 6 hotkey entries.
const std::vector<ExpectedControl> FRESH_CONTROLS = {
    { Kind::label, L"Frameloft API Key: (Copy from your profile page and paste below)", 0, { 36, 96, 560, 24 },
        Tab::general },
    { Kind::password_box, L"", 1100, { 36, 126, 560, 30 }, Tab::general },
    { Kind::label, L"Options that apply to both screenshots and video captures:", 0, { 36, 176, 560, 24 },
        Tab::general },
    { Kind::checkbox, L"Open tab in browser after capture", 1101, { 36, 210, 540, 28 }, Tab::general, 1 },
    { Kind::checkbox, L"Copy URL to clipboard after capture", 1102, { 36, 246, 540, 28 }, Tab::general, 1 },
    { Kind::checkbox, L"Play sound on capture (Camera shutter sound)", 1103, { 36, 282, 540, 28 }, Tab::general, 1 },
    { Kind::label, L"Screenshot compression:", 0, { 36, 324, 230, 26 }, Tab::general },
    { Kind::list, L"", 1104, { 270, 320, 326, 140 }, Tab::general, 0,
        { L"palette (Fast & Compact)", L"lossless (Lossless / Full Quality)" } },
    { Kind::checkbox, L"Create Desktop shortcuts for Frameloft, Video, and Settings", 1105, { 36, 364, 540, 28 },
        Tab::general, 0 },
    { Kind::label, L"Frameloft Video Settings", 0, { 36, 96, 560, 26 }, Tab::advanced },
    { Kind::label, L"Maximum final video resolution:", 0, { 36, 136, 270, 26 }, Tab::advanced },
    { Kind::list, L"", 1201, { 314, 132, 280, 180 }, Tab::advanced, 0,
        { L"800 x 800 (Compact / Default)", L"1280 x 720 (HD 720p)", L"1920 x 1080 (Full HD 1080p)" } },
    { Kind::label, L"Maximum frame rate:", 0, { 36, 180, 270, 26 }, Tab::advanced },
    { Kind::list, L"", 1202, { 314, 176, 280, 140 }, Tab::advanced, 0,
        { L"30 FPS (Standard / Default)", L"60 FPS (Ultra-smooth)" } },
    { Kind::checkbox, L"Record system audio (Speaker / Headphones)", 1203, { 36, 226, 540, 28 }, Tab::advanced, 1 },
    { Kind::checkbox, L"Record microphone audio", 1204, { 36, 262, 540, 28 }, Tab::advanced, 0 },
    { Kind::label, L"Screenshot shortcut:", 0, { 36, 90, 240, 26 }, Tab::hotkeys },
    { Kind::box, L"PrintScreen", 1301, { 284, 86, 310, 26 }, Tab::hotkeys },
    { Kind::label, L"Video record shortcut:", 0, { 36, 134, 240, 26 }, Tab::hotkeys },
    { Kind::box, L"Ctrl + PrintScreen", 1302, { 284, 130, 310, 26 }, Tab::hotkeys },
    { Kind::label,
        L"Click a shortcut box and press your key combination (e.g. Ctrl + J, Alt + PrintScreen). Press Backspace or "
        L"Delete to clear.",
        0, { 36, 175, 558, 38 }, Tab::hotkeys },
    { Kind::label,
        L"Note: Shortcuts are active while Frameloft is running in your system tray. You can also trigger captures "
        L"directly from your desktop shortcuts or tray icon.",
        0, { 36, 220, 558, 50 }, Tab::hotkeys },
    // Moved by the first layout from 380 and 514.
    // Shown as "Save & Close".
    { Kind::button, L"Save && Close", 1002, { 382, 444, 124, 34 }, Tab::none },
    { Kind::button, L"Cancel", 1003, { 518, 444, 106, 34 }, Tab::none },
};

// Zero-filled so a failed GetClassNameW yields an empty name; longer class names are cut at 64
// characters.
std::wstring class_of(HWND control)
{
    wchar_t name[64] {};
    GetClassNameW(control, name, 64);
    return name;
}

struct ClassAndStyle {
    const wchar_t* class_name;
    // The test adds WS_CHILD and WS_VISIBLE itself, since visibility depends on the control's tab.
    LONG style; // the whole style but WS_CHILD and WS_VISIBLE
    LONG extended_style;
};

ClassAndStyle class_and_style(Kind kind)
{
    switch (kind) {
    case Kind::label:
        return { L"Static", 0, 0 };
    case Kind::box:
        return { L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE };
    case Kind::password_box:
        return { L"Edit", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE };
    case Kind::checkbox:
        return { L"Button", WS_TABSTOP | BS_AUTOCHECKBOX, 0 };
    case Kind::list:
        return { L"ComboBox", WS_TABSTOP | CBS_DROPDOWNLIST, 0 };
    case Kind::button:
        return { L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0 };
    }
    // Reached only for a value outside the enum.
    return { L"", 0, 0 };
}

class SettingsWindow : public ::testing::Test {
protected:
    HWND find(const ExpectedControl& expected) const
    {
        // Labels have no id, so their text is what tells them apart; the label texts in
        // FRESH_CONTROLS are all different.
        return expected.id ? program_.control(expected.id) : program_.label(expected.text);
    }

    // Left, top and width are compared for every kind; height is compared directly except for
    // lists, handled below.
    void expect_rect(HWND control, const ExpectedControl& expected) const
    {
        const RECT rect = program_.client_rect(control);
        EXPECT_EQ(rect.left, expected.rect.left) << to_utf8(expected.text) << expected.id;
        EXPECT_EQ(rect.top, expected.rect.top) << to_utf8(expected.text) << expected.id;
        EXPECT_EQ(rect.right - rect.left, expected.rect.right) << to_utf8(expected.text) << expected.id;
        if (expected.kind != Kind::list) {
            EXPECT_EQ(rect.bottom - rect.top, expected.rect.bottom) << to_utf8(expected.text) << expected.id;
            return;
        }
        // A closed drop-down list shows one line; the height it was made
        // with is that of the field and the dropped list together. Wine
        // answers the dropped rectangle from the bottom of the field's text,
        // which lies inside the field's edge of 2 pixels above and below.
        RECT dropped {};
        program_.send(control, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        // For instance, a closed field 30 pixels high has 26 pixels of text, so a list made 140
        // high must drop 114 pixels.
        const LONG field_text = (rect.bottom - rect.top) - 2 * 2;
        EXPECT_EQ(field_text + (dropped.bottom - dropped.top), expected.rect.bottom) << expected.id;
    }

    // Checkboxes are read with BM_GETCHECK, lists by selection, item count and each item's text,
    // and all other kinds by window text.
    void expect_value(HWND control, const ExpectedControl& expected) const
    {
        switch (expected.kind) {
        case Kind::checkbox:
            EXPECT_EQ(program_.send(control, BM_GETCHECK), expected.value ? BST_CHECKED : BST_UNCHECKED) << expected.id;
            break;
        case Kind::list: {
            EXPECT_EQ(program_.send(control, CB_GETCURSEL), expected.value) << expected.id;
            // ASSERT ends this helper on a count mismatch, so the loop never asks for items that
            // are not there.
            ASSERT_EQ(program_.send(control, CB_GETCOUNT), static_cast<LRESULT>(expected.items.size()));
            for (size_t i = 0; i < expected.items.size(); ++i) {
                wchar_t item[128] {};
                // Each item must fit the 128-character buffer; the longest expected item is far
                // shorter.
                program_.send(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                EXPECT_EQ(std::wstring(item), expected.items[i]) << expected.id;
            }
            break;
        }
        default:
            // Buttons are compared by their raw text, so "Save && Close" keeps both ampersands
            // here.
            EXPECT_EQ(program_.text(control), expected.text) << expected.id;
        }
    }

    SettingsProcess program_;
};

TEST_F(SettingsWindow, FreshStartWritesBothFilesAndShowsTheDefaults)
{
    // An empty string from start() means the program came up with its window.
    ASSERT_EQ(program_.start(), "");

    // Both files must match the formatters' output for the defaults byte for byte.
    EXPECT_EQ(testing::read_bytes(program_.config_file("settings.json")), format_settings(AppSettings {}));
    EXPECT_EQ(testing::read_bytes(program_.config_file("config.toml")), *format_config(default_config()));

    std::vector<HWND> seen;
    for (const ExpectedControl& expected : FRESH_CONTROLS) {
        const HWND control = find(expected);
        // ASSERT, because every later check on this entry needs the handle.
        ASSERT_NE(control, nullptr) << to_utf8(expected.text) << expected.id;
        seen.push_back(control);
        EXPECT_EQ(GetDlgCtrlID(control), expected.id) << to_utf8(expected.text);
        const ClassAndStyle made = class_and_style(expected.kind);
        EXPECT_EQ(class_of(control), made.class_name) << expected.id;
        // Styles compared whole: a stray bit is as wrong as a missing one.
        const bool visible = expected.tab == Tab::general || expected.tab == Tab::none;
        EXPECT_EQ(GetWindowLongW(control, GWL_STYLE), WS_CHILD | (visible ? WS_VISIBLE : 0) | made.style)
            << to_utf8(expected.text) << expected.id;
        EXPECT_EQ(GetWindowLongW(control, GWL_EXSTYLE), made.extended_style) << to_utf8(expected.text) << expected.id;
        expect_rect(control, expected);
        expect_value(control, expected);
    }

    // The tab control has no FRESH_CONTROLS entry and is checked on its own here.
    const HWND tabs = program_.control(IDC_TABS);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(class_of(tabs), L"SysTabControl32");
    EXPECT_EQ(GetWindowLongW(tabs, GWL_STYLE), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    EXPECT_EQ(GetWindowLongW(tabs, GWL_EXSTYLE), 0);
    const RECT rect = program_.client_rect(tabs);
    EXPECT_EQ(rect.left, 16);
    EXPECT_EQ(rect.top, 52);
    EXPECT_EQ(rect.right - rect.left, 608);
    EXPECT_EQ(rect.bottom - rect.top, 390);
    // Three tabs, with the first one, general, selected.
    EXPECT_EQ(program_.send(tabs, TCM_GETITEMCOUNT), 3);
    EXPECT_EQ(program_.send(tabs, TCM_GETCURSEL), 0);

    // Nothing but these windows, made in this order after the tab control.
    std::vector<HWND> children;
    // Walks the main window's direct children in z-order, which for child windows made without
    // reordering is their creation order.
    for (HWND child = GetWindow(program_.window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    // The tab control is made before every other child, so it leads the expected list.
    seen.insert(seen.begin(), tabs);
    EXPECT_EQ(children, seen);

    RECT client {};
    GetClientRect(program_.window(), &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 490);
    EXPECT_EQ(program_.text(program_.window()), L"Frameloft Settings");
    const LONG style = GetWindowLongW(program_.window(), GWL_STYLE);
    // Caption, system menu and minimize box must be present, while the thick frame and maximize
    // box must be absent, so the window cannot be resized or maximized.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX),
        WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
}

} // namespace
} // namespace frameloft

namespace frameloft {
namespace {

// The five checkboxes' values in settings.json.
struct Checks {
    bool open_browser, copy_to_clipboard, play_sound, record_system_audio, record_mic_audio;
};
// The two sets are each other's complement, so across the cases each checkbox is seen both checked
// and unchecked.
constexpr Checks MIXED_CHECKS { false, true, false, false, true };
constexpr Checks OTHER_CHECKS { true, false, true, true, false };

std::string json_bool(bool value)
{
    return value ? "true" : "false";
}

// Builds settings.json by plain concatenation, so the cases can put blanks, odd case and unusual
// numbers straight into the file; fps goes in unquoted as a JSON number, and the video hotkey is
// always "Alt + F9".
std::string settings_json(const std::string& compression, const std::string& resolution, const std::string& fps,
    const std::string& screenshot = "PrintScreen", const Checks& checks = MIXED_CHECKS)
{
    return R"({"general": {"open_browser": )" + json_bool(checks.open_browser) + R"(, "copy_to_clipboard": )"
        + json_bool(checks.copy_to_clipboard) + R"(, "play_sound": )" + json_bool(checks.play_sound)
        + R"(, "image_compression": ")" + compression + R"("}, "video": {"max_resolution": ")" + resolution
        + R"(", "max_fps": )" + fps + R"(, "record_system_audio": )" + json_bool(checks.record_system_audio)
        + R"(, "record_mic_audio": )" + json_bool(checks.record_mic_audio) + R"(},
        "hotkeys": {"screenshot": ")"
        + screenshot + R"(", "video": "Alt + F9"}})";
}

struct InitialCase {
    std::string compression;
    std::string resolution;
    std::string fps;
    // The three item fields are the combo-box selections expected after start.
    int compression_item;
    int resolution_item;
    int fps_item;
    Checks checks = MIXED_CHECKS;
};

LRESULT check_state(bool checked)
{
    return checked ? BST_CHECKED : BST_UNCHECKED;
}

TEST(SettingsInitialValues, FollowSettingsJson)
{
    // Going by these expectations, only exact matches select an item: "lossless" gives 1 but
    // "Lossless", "LOSSLESS" and padded forms give 0; "1280 x 720" and "1280x720" give 1, but
    // "1280X720", "1024x768" and "" give 0; only "60" selects item 1 for the frame rate.
    const InitialCase cases[] = {
        { "lossless", "1280 x 720", "60", 1, 1, 1 },
        { "Lossless", "1920x1080", "59", 0, 2, 0, OTHER_CHECKS },
        { "lossless ", "1280X720", "61", 0, 0, 0 },
        { " lossless", "1024x768", "120", 0, 0, 0, OTHER_CHECKS },
        { "palette", "", "60", 0, 0, 1 },
        { "LOSSLESS", "1920 x 1080", "30", 0, 2, 0 },
        { "lossless", "1280x720", "0", 1, 1, 0, OTHER_CHECKS },
    };
    for (const InitialCase& c : cases) {
        // A new SettingsProcess for each case, so no case sees another's files or window.
        SettingsProcess program;
        testing::write_bytes(program.config_file("settings.json"),
            settings_json(c.compression, c.resolution, c.fps, "PrintScreen", c.checks));
        // Both keys are present, so the config counts as complete and its padded key must reach
        // the box untouched.
        testing::write_bytes(program.config_file("config.toml"), "api_endpoint = \"x\"\napi_key = \" k e y \"\n");
        ASSERT_EQ(program.start(), "");
        const std::string what = c.compression + "/" + c.resolution + "/" + c.fps;
        EXPECT_EQ(program.send(program.control(IDC_COMPRESSION), CB_GETCURSEL), c.compression_item) << what;
        EXPECT_EQ(program.send(program.control(IDC_RESOLUTION), CB_GETCURSEL), c.resolution_item) << what;
        EXPECT_EQ(program.send(program.control(IDC_FPS), CB_GETCURSEL), c.fps_item) << what;
        const std::pair<int, bool> checkboxes[] = { { IDC_OPEN_BROWSER, c.checks.open_browser },
            { IDC_COPY_URL, c.checks.copy_to_clipboard }, { IDC_PLAY_SOUND, c.checks.play_sound },
            { IDC_SYSTEM_AUDIO, c.checks.record_system_audio }, { IDC_MIC_AUDIO, c.checks.record_mic_audio } };
        for (const auto& [id, checked] : checkboxes)
            EXPECT_EQ(program.send(program.control(id), BM_GETCHECK), check_state(checked)) << what << " " << id;
        // The key as it stands in the file, blanks and all.
        EXPECT_EQ(program.text(program.control(IDC_API_KEY)), L" k e y ");
        EXPECT_EQ(program.text(program.control(IDC_HOTKEY_VIDEO)), L"Alt + F9");
    }
}

TEST(SettingsInitialValues, ShowHotkeyTextsUnchanged)
{
    SettingsProcess program;
    testing::write_bytes(
        program.config_file("settings.json"), settings_json("palette", "800x800", "30", "ctrl+shift+s"));
    ASSERT_EQ(program.start(), "");
    EXPECT_EQ(program.text(program.control(IDC_HOTKEY_SCREENSHOT)), L"ctrl+shift+s");
}

TEST(SettingsInitialValues, BrokenConfigLeavesTheKeyEmpty)
{
    SettingsProcess program;
    // A config.toml holding api_key but no api_endpoint, after which the key box is left empty.
    testing::write_bytes(program.config_file("config.toml"), "api_key = \"only the key\"\n");
    ASSERT_EQ(program.start(), "");
    EXPECT_EQ(program.text(program.control(IDC_API_KEY)), L"");
}

struct ShortcutFile {
    // The folder name is passed to SettingsProcess::desktop to get that desktop's path.
    std::string folder; // "profile", "onedrive" or "public"
    std::string name;
};

struct CheckboxCase {
    const char* what;
    std::vector<std::string> desktops;
    std::vector<ShortcutFile> files;
    bool checked;
};

// Folders are made first, so each file written afterwards lands in a folder that exists.
void make_desktops(
    const SettingsProcess& program, const std::vector<std::string>& desktops, const std::vector<ShortcutFile>& files)
{
    for (const std::string& which : desktops)
        std::filesystem::create_directories(std::filesystem::path(to_wide(program.desktop(which))));
    for (const ShortcutFile& file : files)
        testing::write_bytes(program.desktop(file.folder) + "\\" + file.name, "shortcut");
}

// Every name in DESKTOP_SHORTCUTS, each placed in the same folder.
std::vector<ShortcutFile> all_in(const std::string& folder)
{
    std::vector<ShortcutFile> files;
    for (const std::string& name : DESKTOP_SHORTCUTS)
        files.push_back({ folder, name });
    return files;
}

TEST(SettingsInitialValues, DesktopCheckboxWantsAllThreeShortcutsInOneFolder)
{
    // The box is checked only when one folder holds every shortcut; a missing one, or a set split
    // between folders, leaves it unchecked whichever folder is used.
    const CheckboxCase cases[] = {
        { "no desktop folder", {}, {}, false },
        { "empty desktop", { "profile" }, {}, false },
        { "all three on the desktop", { "profile" }, all_in("profile"), true },
        { "two of three", { "profile" }, { { "profile", "Frameloft.lnk" }, { "profile", "Frameloft Settings.lnk" } },
            false },
        { "three split over two folders", { "profile", "onedrive" },
            { { "profile", "Frameloft.lnk" }, { "onedrive", "Frameloft Video.lnk" },
                { "onedrive", "Frameloft Settings.lnk" } },
            false },
        { "all three in the second folder only", { "profile", "onedrive" }, all_in("onedrive"), true },
        { "all three on the public desktop", { "public" }, all_in("public"), true },
    };
    for (const CheckboxCase& c : cases) {
        SettingsProcess program;
        make_desktops(program, c.desktops, c.files);
        ASSERT_EQ(program.start(), "");
        EXPECT_EQ(
            program.send(program.control(IDC_DESKTOP_SHORTCUTS), BM_GETCHECK), c.checked ? BST_CHECKED : BST_UNCHECKED)
            << c.what;
    }
}

TEST(SettingsTabs, ShowExactlyTheChosenTabsControls)
{
    SettingsProcess program;
    ASSERT_EQ(program.start(), "");
    // Indexed by Tab's underlying value, so Tab::none entries are skipped before the cast.
    std::vector<HWND> tab_controls[3];
    for (const ExpectedControl& expected : FRESH_CONTROLS) {
        if (expected.tab == Tab::none)
            continue;
        const HWND control = expected.id ? program.control(expected.id) : program.label(expected.text);
        tab_controls[static_cast<int>(expected.tab)].push_back(control);
    }
    // Guards the table: an entry moved or dropped would otherwise just shrink what the loop below
    // checks.
    ASSERT_EQ(tab_controls[0].size(), 9u);
    ASSERT_EQ(tab_controls[1].size(), 7u);
    ASSERT_EQ(tab_controls[2].size(), 6u);

    const HWND tabs = program.control(IDC_TABS);
    // Each step switches to a different tab, moving both forward and back and returning to tabs
    // already shown.
    for (const int index : { 1, 2, 0, 2, 1 }) {
        // Moving the focus of a tab control without buttons selects the tab and notifies the window.
        program.send(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(index));
        ASSERT_EQ(program.send(tabs, TCM_GETCURSEL), index);
        for (int tab = 0; tab < 3; ++tab) {
            for (const HWND control : tab_controls[tab])
                EXPECT_EQ(IsWindowVisible(control) != 0, tab == index) << "tab " << index << " list " << tab;
        }
        EXPECT_TRUE(IsWindowVisible(tabs));
        // Ids 1002 and 1003 are the two buttons, which belong to no tab and stay visible
        // throughout.
        EXPECT_TRUE(IsWindowVisible(program.control(1002)));
        EXPECT_TRUE(IsWindowVisible(program.control(1003)));
    }
}

TEST(SettingsProgram, ReportsAWindowThatCannotBeMade)
{
    SettingsProcess::Options options;
    // SETTINGS_WITHOUT_WINDOW names a build whose window maker always returns null.
    options.program = testing::windows_path(SETTINGS_WITHOUT_WINDOW);
    SettingsProcess program(options);
    const std::string errors = program.program_folder() + "\\errors.txt";
    ASSERT_EQ(program.start_capturing_errors(errors), "");
    // An exit code of 1 is expected when no window can be made.
    EXPECT_EQ(program.wait_exit(), 1u);
    // The message ends in CRLF and must be the file's whole content.
    EXPECT_EQ(testing::read_bytes(errors), "Error: Failed to create settings window\r\n");
}

} // namespace
} // namespace frameloft
