#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "config/config.hpp"
#include "config/config_toml.hpp"
#include "ipc/peer_process.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "overlay/xdotool.hpp"
#include "settings/settings.hpp"
#include "settings/settings_json.hpp"
#include "settings_process.hpp"
#include "settings_window.hpp"
#include "support/message_box.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

void set_text(const SettingsProcess& program, int id, const std::wstring& text)
{
    program.send(program.control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void press_save(const SettingsProcess& program)
{
    PostMessageW(program.window(), WM_COMMAND, MAKEWPARAM(IDC_SAVE, BN_CLICKED), 0);
}

struct SaveCase {
    const char* what;
    std::string config_toml;
    std::string settings_json;
    std::wstring key_box;
    std::wstring screenshot_box;
    std::wstring video_box;
    Config config;
    AppSettings settings;
    std::vector<std::pair<int, bool>> checks = {}; // checkboxes the user sets before saving
};

AppSettings expected_settings(GeneralSettings general, VideoSettings video, HotkeySettings hotkeys = {})
{
    return AppSettings { std::move(general), std::move(video), std::move(hotkeys) };
}

TEST(SaveAndClose, WritesBothFilesFromTheControls)
{
    const std::string old_json = R"({"general": {"open_browser": false, "copy_to_clipboard": true,
        "play_sound": false, "image_compression": "Lossless"}, "video": {"max_resolution": "1024x768",
        "max_fps": 45, "record_system_audio": false, "record_mic_audio": true},
        "hotkeys": {"screenshot": "F2", "video": "F3"}})";
    const std::string hd_json = R"({"general": {"image_compression": "lossless"},
        "video": {"max_resolution": "1280 x 720", "max_fps": 60}})";
    const std::string clipboard_off_json = R"({"general": {"copy_to_clipboard": false}})";
    const SaveCase cases[] = {
        { "values outside the lists, emptied hotkey boxes",
            "api_endpoint = \"http://127.0.0.1:9/api\"\napi_key = \"old\"\n", old_json, L"  new key\t ", L"", L"   ",
            { "http://127.0.0.1:9/api", "new key" },
            expected_settings({ false, true, false, "palette" }, { "800x800", 30, false, true }) },
        { "spaced resolution, 60 fps, lossless, hotkey texts trimmed",
            "api_endpoint = \"http://127.0.0.1:9/api\"\napi_key = \"old\"\n", hd_json, L"a b", L" Alt + F9 ",
            L"whatever + text", { "http://127.0.0.1:9/api", "a b" },
            expected_settings(
                { true, true, true, "lossless" }, { "1280x720", 60, true, false }, { "Alt + F9", "whatever + text" }) },
        { "empty key", "api_endpoint = \"e\"\napi_key = \"old\"\n", "{}", L"", L"PrintScreen", L"Ctrl + PrintScreen",
            { "e", "" }, expected_settings({}, {}) },
        { "clipboard off in the file stays off", "api_endpoint = \"e\"\napi_key = \"k\"\n", clipboard_off_json, L"k",
            L"", L"", { "e", "k" }, expected_settings({ true, false, true, "palette" }, {}) },
        { "clipboard checked and browser unchecked by the user", "api_endpoint = \"e\"\napi_key = \"k\"\n",
            clipboard_off_json, L"k", L"", L"", { "e", "k" }, expected_settings({ false, true, true, "palette" }, {}),
            { { IDC_COPY_URL, true }, { IDC_OPEN_BROWSER, false } } },
    };
    for (const SaveCase& c : cases) {
        SettingsProcess program;
        write_bytes(program.config_file("config.toml"), c.config_toml);
        write_bytes(program.config_file("settings.json"), c.settings_json);
        ASSERT_EQ(program.start(), "") << c.what;
        set_text(program, IDC_API_KEY, c.key_box);
        set_text(program, IDC_HOTKEY_SCREENSHOT, c.screenshot_box);
        set_text(program, IDC_HOTKEY_VIDEO, c.video_box);
        for (const auto& [id, check] : c.checks)
            program.send(program.control(id), BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED);
        press_save(program);
        EXPECT_EQ(program.wait_exit(), 0u) << c.what;

        const auto config = parse_config(read_bytes(program.config_file("config.toml")));
        ASSERT_TRUE(config) << c.what;
        EXPECT_EQ(config->api_endpoint, c.config.api_endpoint) << c.what;
        EXPECT_EQ(config->api_key, c.config.api_key) << c.what;
        EXPECT_EQ(read_bytes(program.config_file("settings.json")), format_settings(c.settings)) << c.what;
        EXPECT_TRUE(program.powershell_runs().empty()) << c.what;
    }
}

struct ShortcutCase {
    const char* what;
    std::string profile_name;
    bool frameloft_beside;
    std::vector<std::string> desktops; // "profile", "onedrive", "public"
    std::vector<std::string> files; // "<desktop>/<name>"
    bool check; // the checkbox as the user leaves it
    bool script_run;
};

std::string doubled_quotes(std::string text)
{
    for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
        text.insert(at, 1, '\'');
    return text;
}

std::string expected_script(const std::string& desktop_folder, const std::string& program_folder)
{
    const std::string d = doubled_quotes(desktop_folder);
    const std::string p = doubled_quotes(program_folder);
    return "$ws = New-Object -ComObject WScript.Shell; $s1 = $ws.CreateShortcut('" + d
        + "\\Frameloft.lnk'); $s1.TargetPath = '" + p + "\\frameloft.exe'; $s1.WorkingDirectory = '" + p
        + "'; $s1.Description = 'Capture and share screenshots'; $s1.Save(); $s2 = $ws.CreateShortcut('" + d
        + "\\Frameloft Video.lnk'); $s2.TargetPath = '" + p + "\\frameloft-video.exe'; $s2.WorkingDirectory = '" + p
        + "'; $s2.Description = 'Capture and share video clips and GIFs'; $s2.Save(); $s3 = $ws.CreateShortcut('" + d
        + "\\Frameloft Settings.lnk'); $s3.TargetPath = '" + p + "\\frameloft-settings.exe'; $s3.WorkingDirectory = '"
        + p + "'; $s3.Description = 'Configure Frameloft options and API key'; $s3.Save();";
}

TEST(SaveAndClose, BringsTheDesktopShortcutsInLineWithTheCheckbox)
{
    const ShortcutCase cases[] = {
        { "checked: removed everywhere, made once in the first folder", "O'Brien's home", true,
            { "profile", "onedrive", "public" },
            { "profile/Frameloft.lnk", "profile/Frameloft Video.lnk", "profile/Frameloft Settings.lnk",
                "onedrive/Frameloft.lnk", "public/Frameloft Settings.lnk" },
            true, true },
        { "checked, without frameloft.exe beside the program", "home", false, { "onedrive" }, {}, true, true },
        { "unchecked: removed everywhere, nothing made", "home", true, { "profile", "public" },
            { "profile/Frameloft.lnk", "profile/Frameloft Video.lnk", "public/Frameloft Settings.lnk" }, false, false },
        { "checked without any desktop folder", "home", true, {}, {}, true, false },
    };
    for (const ShortcutCase& c : cases) {
        SettingsProcess::Options options;
        options.profile_name = c.profile_name;
        options.frameloft_beside = c.frameloft_beside;
        SettingsProcess program(options);
        for (const std::string& which : c.desktops)
            make_folder(program.desktop(which));
        std::vector<std::string> files;
        for (const std::string& file : c.files) {
            const size_t slash = file.find('/');
            files.push_back(program.desktop(file.substr(0, slash)) + "\\" + file.substr(slash + 1));
            write_bytes(files.back(), "old shortcut");
        }
        ASSERT_EQ(program.start(), "") << c.what;
        program.send(program.control(IDC_DESKTOP_SHORTCUTS), BM_SETCHECK, c.check ? BST_CHECKED : BST_UNCHECKED);
        press_save(program);
        EXPECT_EQ(program.wait_exit(), 0u) << c.what;

        for (const std::string& file : files)
            EXPECT_FALSE(path_exists(file)) << c.what << ": " << file;
        const auto runs = program.powershell_runs();
        if (!c.script_run) {
            EXPECT_TRUE(runs.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << c.what;
        ASSERT_EQ(runs[0].arguments.size(), 4u) << c.what;
        const std::string program_folder
            = c.frameloft_beside ? program.program_folder() : std::string("C:\\Program Files\\frameloft");
        EXPECT_EQ(runs[0].arguments[3], expected_script(program.desktop(c.desktops.front()), program_folder)) << c.what;
    }
}

// The daemon's log once a marker command that the test sends now has been
// logged. The pipe serves one client at a time and the daemon window logs
// the commands in the order they came, so whatever the settings program sent
// before this point stands in the log above the marker.
std::vector<std::string> log_up_to_marker(const std::string& log)
{
    const auto markers = [&] {
        const auto lines = read_lines(log);
        return std::count(lines.begin(), lines.end(), "command 3");
    };
    const auto before = markers();
    if (!wait_until([] { return send_command(CMD_SELECT); }) || !wait_until([&] { return markers() > before; }))
        return { "<the marker never reached the daemon>" };
    return read_lines(log);
}

// A failure box would show before the reload and keep the program open:
// whichever comes first, the box or the end.
HWND box_before_end(const SettingsProcess& program)
{
    HWND box = nullptr;
    wait_until([&] { return (box = program.message_box()) != nullptr || !program.running(); });
    return box;
}

std::string utf16_file(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : text)
        bytes += { c, '\0' };
    return bytes;
}

struct FailureCase {
    const char* what;
    std::string config_toml;
    bool config_held; // open in another program that shares only reading
    bool settings_unwritable;
    std::string config_after; // config.toml's bytes after the save
    std::string text; // the box's whole text; {config} stands for config.toml's path
};

TEST(SaveAndClose, ShowsTheFirstFailureInOneBoxAndThenTellsTheDaemon)
{
    const std::string config = "api_endpoint = \"http://127.0.0.1:9/api\"\napi_key = \"\"\n";
    const std::string config_with_key = "api_endpoint = \"http://127.0.0.1:9/api\"\napi_key = \"key\"\n";
    const std::string parse_failure = "Failed to save config.toml:\nFailed to parse config.toml. Ensure it contains "
                                      "api_endpoint and api_key.: ";
    const std::string invalid_escape = "api_endpoint = \"http://127.0.0.1:9/api\"\napi_key = \"ab\\q\"\n";
    const std::string unquoted_key = "api_endpoint = \"http://127.0.0.1:9/api\"\napi_key = abc\n";
    // "Access denied." is Wine's text for error 5, which it also gives for a
    // file that is held open.
    const FailureCase cases[] = {
        { "both files unwritable: config.toml's failure alone", config, true, true, config,
            "Failed to save config.toml:\nFailed to write config file to {config}: Access denied. (os error 5)" },
        { "settings.json alone unwritable: the system's text without context", config, false, true, config_with_key,
            "Failed to save settings.json:\nAccess denied. (os error 5)" },
        // A config.toml that does not load is not saved over, so that its
        // endpoint stays; settings.json is saved all the same.
        { "config.toml without api_endpoint", "api_key = \"only a key\"\n", false, false, "api_key = \"only a key\"\n",
            parse_failure + "missing field `api_endpoint`" },
        { "config.toml with an invalid escape", invalid_escape, false, false, invalid_escape,
            parse_failure + "Error while parsing string: unknown escape sequence '\\q' at line 2, column 15" },
        { "config.toml with an unquoted key", unquoted_key, false, false, unquoted_key,
            parse_failure + "Error while parsing value: could not determine value type at line 2, column 11" },
        { "config.toml saved as UTF-16", utf16_file(config), false, false, utf16_file(config),
            "Failed to save config.toml:\nFailed to read config file at {config}: stream did not contain valid UTF-8" },
    };
    for (const FailureCase& c : cases) {
        SettingsProcess program;
        write_bytes(program.config_file("config.toml"), c.config_toml);
        UniqueFile holder;
        if (c.config_held) {
            holder.reset(CreateFileW(to_wide(program.config_file("config.toml")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(holder) << c.what;
        }
        // A folder in the file's place can be neither read nor replaced.
        if (c.settings_unwritable)
            make_folder(program.config_file("settings.json"));
        else
            write_bytes(program.config_file("settings.json"), "{}");
        const std::string log = program.program_folder() + "\\daemon.log";
        const PeerProcess daemon = PeerProcess::started_ready("daemon-same", log);
        ASSERT_TRUE(daemon.ready()) << c.what;

        ASSERT_EQ(program.start(), "") << c.what;
        set_text(program, IDC_API_KEY, L"key");
        press_save(program);
        const HWND box = box_before_end(program);
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(program.text(box), L"Frameloft Settings Error") << c.what;
        std::string expected = c.text;
        if (const size_t at = expected.find("{config}"); at != std::string::npos)
            expected.replace(at, 8, program.config_file("config.toml"));
        EXPECT_EQ(message_box_text(box), expected) << c.what;
        // The reload comes only after the user has seen the failure.
        EXPECT_EQ(log_up_to_marker(log), std::vector<std::string> { "command 3" }) << c.what;

        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(program.wait_exit(), 0u) << c.what;
        EXPECT_EQ(log_up_to_marker(log), (std::vector<std::string> { "command 3", "command 4", "command 3" }))
            << c.what;
        holder.reset();
        EXPECT_EQ(read_bytes(program.config_file("config.toml")), c.config_after) << c.what;
        if (!c.settings_unwritable) {
            EXPECT_EQ(read_bytes(program.config_file("settings.json")), format_settings(AppSettings {})) << c.what;
        }
    }
}

TEST(SaveAndClose, TellsARunningDaemonToReload)
{
    SettingsProcess program;
    const std::string log = program.program_folder() + "\\daemon.log";
    const PeerProcess daemon = PeerProcess::started_ready("daemon-same", log);
    ASSERT_TRUE(daemon.ready());
    ASSERT_EQ(program.start(), "");
    press_save(program);
    const HWND box = box_before_end(program);
    if (box) {
        ADD_FAILURE() << "a box showed: " << message_box_text(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(program.wait_exit(), 0u);
    EXPECT_EQ(log_up_to_marker(log), (std::vector<std::string> { "command 4", "command 3" }));
}

enum class Way { cancel_button, close_box, alt_f4 };

TEST(LeavingWithoutSaving, ChangesNothingAndSendsNothing)
{
    for (const Way way : { Way::cancel_button, Way::close_box, Way::alt_f4 }) {
        SettingsProcess program;
        const std::string config = "api_endpoint = \"e\"\napi_key = \"old\"\n";
        const std::string settings = R"({"video": {"max_fps": 60}})";
        write_bytes(program.config_file("config.toml"), config);
        write_bytes(program.config_file("settings.json"), settings);
        make_folder(program.desktop("profile"));
        for (const std::string& name : DESKTOP_SHORTCUTS)
            write_bytes(program.desktop("profile") + "\\" + name, "old shortcut");
        const std::string log = program.program_folder() + "\\daemon.log";
        const PeerProcess daemon = PeerProcess::started_ready("daemon-same", log);
        ASSERT_TRUE(daemon.ready());

        ASSERT_EQ(program.start(), "");
        set_text(program, IDC_API_KEY, L"new");
        program.send(program.control(IDC_DESKTOP_SHORTCUTS), BM_SETCHECK, BST_UNCHECKED);
        program.send(program.control(IDC_FPS), CB_SETCURSEL, 0);
        switch (way) {
        case Way::cancel_button: {
            const RECT rect = program.client_rect(program.control(IDC_CANCEL));
            const POINT point = program.screen_point(rect.left + 20, rect.top + 10);
            ASSERT_EQ(xdotool({ "mousemove", std::to_string(point.x), std::to_string(point.y), "click", "1" }), "");
            break;
        }
        case Way::close_box:
            PostMessageW(program.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Way::alt_f4: {
            // On the window itself, outside every control.
            const POINT point = program.screen_point(320, 30);
            ASSERT_EQ(xdotool({ "mousemove", std::to_string(point.x), std::to_string(point.y), "click", "1", "key",
                          "alt+F4" }),
                "");
            break;
        }
        }
        const int code = static_cast<int>(way);
        EXPECT_EQ(program.wait_exit(), 0u) << code;
        EXPECT_EQ(read_bytes(program.config_file("config.toml")), config) << code;
        EXPECT_EQ(read_bytes(program.config_file("settings.json")), settings) << code;
        for (const std::string& name : DESKTOP_SHORTCUTS)
            EXPECT_EQ(read_bytes(program.desktop("profile") + "\\" + name), "old shortcut") << code;
        EXPECT_TRUE(program.powershell_runs().empty()) << code;
        EXPECT_EQ(log_up_to_marker(log), std::vector<std::string> { "command 3" }) << code;
    }
}

} // namespace
} // namespace frameloft
