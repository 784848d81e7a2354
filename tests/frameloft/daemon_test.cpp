#include "daemon_fixture.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "hotkey/hotkey_text.hpp"
#include "ipc/daemon_mutex.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "support/colour_error.hpp"
#include "support/running_processes.hpp"
#include "support/scoped_variable.hpp"
#include "support/stand_in_log.hpp"
#include "support/stb_png.hpp"
#include "support/wait_until.hpp"

#include <array>
#include <functional>
#include <set>
#include <span>

namespace frameloft::testing {
namespace {

constexpr UINT WM_TRAY_NOTIFY = WM_USER + 101;
const Selected area { 133, 147, 251, 179 };

HWND tray_window()
{
    HWND tray = FindWindowW(nullptr, L"Wine System Tray");
    return tray && IsWindowVisible(tray) ? tray : nullptr;
}

// Opens the tray menu and chooses an item with the arrow keys, as a user's
// right click and keys do.
std::string choose_tray_item(HWND daemon, const std::vector<UINT>& keys)
{
    PostMessageW(daemon, WM_TRAY_NOTIFY, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); }))
        return "the menu never appeared";
    for (const UINT key : keys)
        PostMessageW(menu, WM_KEYDOWN, key, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return "";
}

// The icons in Wine's tray: it gives each icon a tooltip window of its own,
// owned by the tray window.
int tray_icons()
{
    const HWND tray = tray_window();
    if (!tray)
        return 0;
    struct Count {
        HWND tray;
        int icons = 0;
    } count { tray };
    EnumThreadWindows(
        GetWindowThreadProcessId(tray, nullptr),
        [](HWND window, LPARAM state) {
            auto& counting = *reinterpret_cast<Count*>(state);
            wchar_t name[64] {};
            GetClassNameW(window, name, 64);
            if (std::wstring_view(name) == L"tooltips_class32" && GetWindow(window, GW_OWNER) == counting.tray)
                ++counting.icons;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.icons;
}

class Daemon : public ProgramTest { };

TEST_F(Daemon, StartsWithMutexPipeHiddenWindowAndTrayIcon)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    EXPECT_TRUE(daemon_mutex_exists());
    EXPECT_EQ(query_daemon_version(), "1.4.0");
    ASSERT_EQ(daemon_windows().size(), 1u);
    HWND window = daemon_window();
    EXPECT_EQ(window_process(window), programs.back()->id());
    EXPECT_FALSE(IsWindowVisible(window));
    wchar_t title[64] {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Frameloft Daemon");
    EXPECT_TRUE(wait_until([] { return tray_icons() == 1; })) << "no tray icon is shown";
}

TEST_F(Daemon, ASecondDaemonEndsQuietly)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    const DWORD first = window_process(daemon_window());
    Program second(windows_path(FRAMELOFT_EXE), { "--daemon" });
    ASSERT_TRUE(second.wait_end()) << "the second daemon kept running";
    EXPECT_EQ(second.exit_code(), 0u);
    EXPECT_EQ(boxes_with_caption("Frameloft Error"), 0);
    ASSERT_EQ(daemon_windows().size(), 1u);
    EXPECT_EQ(window_process(daemon_window()), first);
    EXPECT_EQ(tray_icons(), 1);
}

TEST_F(Daemon, ShortSwitchAnywhereStartsTheDaemon)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon({ "first", "-d", "last" }));
    EXPECT_EQ(window_process(daemon_window()), programs.back()->id());
}

TEST_F(Daemon, ReplacesADaemonOfAnotherVersion)
{
    configure(quiet_lossless_settings());
    STEP(start_old_daemon());
    programs.push_back(std::make_unique<Program>(windows_path(FRAMELOFT_EXE), std::vector<std::string> { "--daemon" }));
    STEP(old_daemon_replaced(0));
    EXPECT_EQ(window_process(daemon_window()), programs.back()->id());
}

// Each way a user asks the daemon for a screenshot, and the mode it opens.
struct Entry {
    std::string name;
    std::function<std::string(HWND daemon)> ask;
    bool toolbar;
};

std::string run_client()
{
    Program client(windows_path(FRAMELOFT_EXE), {});
    if (!client.wait_end())
        return "the client did not end";
    if (client.exit_code() != 0)
        return "the client ended with " + std::to_string(client.exit_code());
    // A daemon the client started, wrongly, would still run in its tree.
    return client.wait_tree_end() ? "" : "a process the client started still runs";
}

class ScreenshotEntry : public ProgramTest, public ::testing::WithParamInterface<Entry> { };

TEST_P(ScreenshotEntry, UploadsTheRegionAndHandsOverTheLink)
{
    AppSettings settings = quiet_lossless_settings();
    settings.general.open_browser = true;
    configure(settings);
    STEP(start_daemon());
    STEP(GetParam().ask(daemon_window()));
    STEP(select(area));
    if (GetParam().toolbar) {
        STEP(toolbar_shown(area));
        const POINT snap = snap_button(area);
        STEP(click_at(snap.x, snap.y));
    }
    STEP(expect_uploaded_pattern(1, area));
    ASSERT_TRUE(wait_until_idle(daemon_window()));
    EXPECT_EQ(clipboard_text(), link_of(1));
    EXPECT_TRUE(browser.wait_for(link_of(1))) << "the browser never got the link";
}

INSTANTIATE_TEST_SUITE_P(Entries, ScreenshotEntry,
    ::testing::Values(Entry { "PipeCommandFromTheClient", [](HWND) { return run_client(); }, false },
        Entry { "ScreenshotHotkey", [](HWND) { return press_hotkey("Print"); }, true },
        Entry { "TrayDoubleClick",
            [](HWND daemon) {
                PostMessageW(daemon, WM_TRAY_NOTIFY, 1, WM_LBUTTONDBLCLK);
                return std::string();
            },
            true },
        Entry { "PipeSelect", [](HWND) { return send_command(CMD_SELECT) ? std::string() : std::string("not sent"); },
            true },
        Entry { "MenuItem",
            [](HWND daemon) {
                PostMessageW(daemon, WM_COMMAND, 2001, 0);
                return std::string();
            },
            false }),
    [](const ::testing::TestParamInfo<Entry>& info) { return info.param.name; });

// Light that changes smoothly across the pattern's rectangle, black around
// it: thousands of colours, each close to its neighbours, as a dithered
// palette stands for well.
COLORREF smooth_colour(int32_t x, int32_t y)
{
    const RECT& r = ProgramTest::PATTERN_RECT;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return RGB(0, 0, 0);
    const int32_t across = (x - r.left) * 255 / (r.right - r.left - 1);
    const int32_t down = (y - r.top) * 255 / (r.bottom - r.top - 1);
    return RGB(across, 255 - down, (across + down) / 2);
}

// The picture that the screen shows in a rectangle, as RGBA.
RgbaImage screen_picture(const Selected& r, const RootBackground::Colour& colour)
{
    RgbaImage picture { uint32_t(r.width), uint32_t(r.height), {} };
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x) {
            const COLORREF c = colour(x, y);
            picture.pixels.insert(picture.pixels.end(), { GetRValue(c), GetGValue(c), GetBValue(c), 255 });
        }
    return picture;
}

size_t colours_in(const RgbaImage& picture)
{
    std::set<std::array<uint8_t, 4>> colours;
    for (size_t at = 0; at < picture.pixels.size(); at += 4)
        colours.insert({ picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2], picture.pixels[at + 3] });
    return colours.size();
}

// The default compression, end to end. The area holds far more colours than a
// palette has entries, so that the lossless way would give an RGB PNG of them
// all: the upload is an indexed PNG whose dithered pixels, as an independent
// decoder reads them, stay close to the screen.
TEST_F(Daemon, PaletteScreenshotOfManyColoursIsAnIndexedPngCloseToTheScreen)
{
    // The screen shows the new picture everywhere once the key target, which
    // this test needs no keys for, has gone.
    key_target.reset();
    pattern.reset();
    pattern = std::make_unique<RootBackground>(smooth_colour);
    ASSERT_EQ(pattern->failure(), "");
    const Selected many_colours { 133, 147, 240, 160 };
    const RgbaImage picture = screen_picture(many_colours, smooth_colour);
    ASSERT_GT(colours_in(picture), 4 * 256u);
    AppSettings settings = quiet_lossless_settings();
    settings.general.image_compression = "palette";
    configure(settings);
    STEP(start_daemon());
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(many_colours));
    std::string png;
    STEP(uploaded_png(1, png));
    const std::span bytes(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    // The colour type in IHDR, the first chunk.
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes[25], 3) << "the upload is no indexed PNG";
    const auto decoded = stb_decode(bytes);
    ASSERT_TRUE(decoded) << "stb_image cannot read the upload";
    expect_close_to(*decoded, picture);
}

TEST_F(Daemon, WithBothHandOversOffTheLinkGoesNowhere)
{
    AppSettings settings = quiet_lossless_settings();
    settings.general.copy_to_clipboard = false;
    settings.general.open_browser = false;
    configure(settings);
    STEP(start_daemon());
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(area));
    STEP(expect_uploaded_pattern(1, area));
    ASSERT_TRUE(wait_until_idle(daemon_window()));
    EXPECT_EQ(clipboard_text(), std::nullopt);

    // Only the next link, with the browser on again, reaches the browser.
    settings.general.open_browser = true;
    write_settings(settings);
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(area));
    STEP(expect_uploaded_pattern(2, area));
    ASSERT_TRUE(browser.wait_for(link_of(2)));
    // Past a message posted behind the capture, the daemon has asked for every launch of it.
    STEP(after_pipe_commands());
    EXPECT_EQ(browser.links_launched_so_far(window_process(daemon_window())), std::vector<std::string> { link_of(2) });
}

TEST_F(Daemon, AFailedUploadShowsOneBoxThatDropsRequestsAndTheNextRequestWorks)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    service->script("/api/upload", { .status = 500, .body = "{\"error\":\"broken\"}" });
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(area));
    const auto box = wait_for_message_box("Frameloft Error");
    ASSERT_TRUE(box) << "no error box";
    EXPECT_TRUE(box->text.starts_with("Screenshot failed: ")) << box->text;
    EXPECT_GT(box->text.size(), std::string("Screenshot failed: ").size());
    EXPECT_EQ(boxes_with_caption("Frameloft Error"), 1);
    service->clear_scripts();

    // A request while the box is open is dropped: the box's own loop has
    // handled it once the tray menu opens behind it.
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(after_pipe_commands());
    EXPECT_EQ(find_overlay(), nullptr) << "the request ran while the box was open";
    dismiss_box(box->window);
    EXPECT_EQ(clipboard_text(), std::nullopt);
    // Nor was it kept for later.
    STEP(after_pipe_commands());
    EXPECT_EQ(find_overlay(), nullptr) << "the request ran after the box";
    // The capture has returned: a box it showed after the first would show now.
    EXPECT_EQ(boxes_with_caption("Frameloft Error"), 0) << "another box followed the first";

    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(area));
    STEP(expect_uploaded_pattern(1, area));
}

// config.toml is read before the request; when it cannot be, the defaults
// stand in and the selection opens all the same.
struct UnreadableConfig {
    std::string name;
    std::string bytes;
    bool locked;
};

class DoubleClickWithUnreadableConfig : public ProgramTest, public ::testing::WithParamInterface<UnreadableConfig> { };

TEST_P(DoubleClickWithUnreadableConfig, StillOpensTheSelection)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    write_bytes(app_data.file("config.toml"), GetParam().bytes);
    UniqueFile lock;
    if (GetParam().locked) {
        lock.reset(CreateFileW(to_wide(app_data.file("config.toml")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(lock);
    }
    PostMessageW(daemon_window(), WM_TRAY_NOTIFY, 1, WM_LBUTTONDBLCLK);
    HWND overlay = nullptr;
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; })) << "no selection opened";
    EXPECT_EQ(window_process(overlay), window_process(daemon_window()));
    // Cancelled: an upload would go to the built-in service, off this machine.
    STEP(cancel_selection(overlay));
    EXPECT_EQ(boxes_with_caption("Frameloft Error"), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DoubleClickWithUnreadableConfig,
    ::testing::Values(UnreadableConfig { "NotToml", "api_endpoint = [\n", false },
        UnreadableConfig { "NotUtf8", "api_key = \"\xFF\xFE\"\n", false },
        UnreadableConfig { "HeldOpenByAnother", "api_endpoint = \"x\"\napi_key = \"y\"\n", true }),
    [](const ::testing::TestParamInfo<UnreadableConfig>& info) { return info.param.name; });

TEST_F(Daemon, RequestDuringTheOverlayIsDroppedButReloadIsCarriedOut)
{
    AppSettings settings = quiet_lossless_settings();
    settings.hotkeys = { .screenshot = "Ctrl + Alt + F7", .video = "Ctrl + Alt + F8" };
    configure(settings);
    STEP(start_daemon());
    ASSERT_TRUE(hotkey_taken(MOD_CONTROL | MOD_ALT, VK_F7));

    ASSERT_TRUE(send_command(CMD_SELECT));
    HWND overlay = nullptr;
    ASSERT_TRUE(wait_until([&] { return (overlay = find_overlay()) != nullptr; }));
    // With the toolbar: were it kept for later, the next selection would wait for Snap.
    ASSERT_TRUE(send_command(CMD_SELECT));
    settings.hotkeys.screenshot = "Shift + F7";
    write_settings(settings);
    ASSERT_TRUE(send_command(CMD_RELOAD_SETTINGS));
    // The old combination goes while the overlay is still open (only released ones are probed
    // now: a probe could take a combination that the daemon is about to register).
    EXPECT_TRUE(wait_until([] { return !hotkey_taken(MOD_CONTROL | MOD_ALT, VK_F7); }))
        << "the reload waited for the overlay";
    EXPECT_EQ(find_overlay(), overlay);

    STEP(cancel_selection(overlay));
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(area));
    STEP(expect_uploaded_pattern(1, area));
    STEP(after_pipe_commands());
    EXPECT_TRUE(hotkey_taken(MOD_SHIFT, VK_F7));
}

TEST_F(Daemon, RequestDuringAnUploadRunsAfterwards)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    // The first file's PUT is answered late (and not stored).
    service->script("/s3/upload-1.png", { .status = 200, .body = "", .delay = std::chrono::milliseconds(1500) });
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    STEP(select(area));
    const auto put_arrived = [this] {
        for (const auto& request : service->requests())
            if (request.method == "PUT")
                return true;
        return false;
    };
    ASSERT_TRUE(wait_until(put_arrived));
    ASSERT_TRUE(send_command(CMD_SCREENSHOT));
    // The second selection opens once the first link has been handed over.
    STEP(select(area));
    STEP(expect_uploaded_pattern(2, area));
    ASSERT_TRUE(wait_until_idle(daemon_window()));
    EXPECT_EQ(clipboard_text(), link_of(2));
}

std::string request_lines(const test_service::TestService& service)
{
    std::string lines;
    for (const auto& request : service.requests())
        lines += request.method + " " + request.path + " " + request.body.substr(0, 80) + "; ";
    return lines;
}

class VideoEntry : public ProgramTest, public ::testing::WithParamInterface<Entry> { };

TEST_P(VideoEntry, RecordsAndUploadsAnMp4)
{
    AppSettings settings = quiet_lossless_settings();
    settings.video.record_system_audio = false;
    configure(settings);
    STEP(start_daemon());
    STEP(GetParam().ask(daemon_window()));
    STEP(select(area));
    STEP(stop_recording());
    std::optional<test_service::TestService::Stored> video;
    ASSERT_TRUE(
        wait_until([&] { return (video = service->stored("upload-1.mp4")).has_value(); }, std::chrono::seconds(120)))
        << "no MP4 was uploaded; requests: " << request_lines(*service);
    EXPECT_EQ(video->content_type, "video/mp4");
    EXPECT_EQ(video->bytes.substr(4, 4), "ftyp");
    ASSERT_TRUE(wait_until_idle(daemon_window()));
    EXPECT_EQ(clipboard_text(), service->base_url() + "/files/upload-1.mp4");
}

INSTANTIATE_TEST_SUITE_P(Entries, VideoEntry,
    ::testing::Values(
        Entry { "PipeCommand",
            [](HWND) { return send_command(CMD_RECORD_VIDEO) ? std::string() : std::string("not sent"); }, false },
        Entry { "VideoHotkey", [](HWND) { return press_hotkey("ctrl+Print"); }, false },
        Entry { "TrayMenuItem",
            [](HWND daemon) {
                return choose_tray_item(daemon, { VK_DOWN, VK_DOWN });
            },
            false }),
    [](const ::testing::TestParamInfo<Entry>& info) { return info.param.name; });

TEST_F(Daemon, AFailedRecordingShowsItsBox)
{
    AppSettings settings = quiet_lossless_settings();
    settings.video.record_system_audio = false;
    configure(settings);
    STEP(start_daemon());
    service->script("/api/upload", { .status = 500, .body = "{\"error\":\"broken\"}" });
    ASSERT_TRUE(send_command(CMD_RECORD_VIDEO));
    STEP(select(area));
    STEP(stop_recording());
    const auto box = wait_for_message_box("Frameloft Error");
    ASSERT_TRUE(box) << "no error box";
    EXPECT_TRUE(box->text.starts_with("Video recording failed: ")) << box->text;
    EXPECT_EQ(boxes_with_caption("Frameloft Error"), 1);
    dismiss_box(box->window);
    // The capture has returned: a box it showed after the first would show now.
    STEP(after_pipe_commands());
    EXPECT_EQ(boxes_with_caption("Frameloft Error"), 0) << "another box followed the first";
}

// Icon group 1 with its six square PNG sizes, as the window class and the tray icon load it.
TEST(ProgramFile, CarriesItsIconGroup)
{
    const HMODULE image = LoadLibraryExW(to_wide(windows_path(FRAMELOFT_EXE)).c_str(), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(image);
    const HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_TRUE(group);
    const auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(image, group)));
    ASSERT_TRUE(dir);
    const uint16_t count = static_cast<uint16_t>(dir[4] | dir[5] << 8);
    std::vector<int> sizes;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = dir + 6 + 14 * i;
        EXPECT_EQ(entry[0], entry[1]) << "not square";
        sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
    }
    EXPECT_EQ(sizes, (std::vector<int> { 16, 32, 48, 64, 128, 256 }));
    EXPECT_TRUE(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */));
    FreeLibrary(image);
}

struct HotkeyCase {
    std::string name;
    HotkeySettings before;
    HotkeySettings after;
    std::vector<std::pair<UINT, UINT>> taken_after;
    std::vector<std::pair<UINT, UINT>> free_after;
};

class HotkeyReload : public ProgramTest, public ::testing::WithParamInterface<HotkeyCase> { };

TEST_P(HotkeyReload, RegistersTheNewCombinations)
{
    AppSettings settings = quiet_lossless_settings();
    settings.hotkeys = GetParam().before;
    configure(settings);
    STEP(start_daemon());
    settings.hotkeys = GetParam().after;
    write_settings(settings);
    ASSERT_TRUE(send_command(CMD_RELOAD_SETTINGS));
    // Probing a combination before the daemon takes it would take it away from the daemon.
    STEP(after_pipe_commands());
    for (auto [modifiers, key] : GetParam().taken_after)
        EXPECT_TRUE(hotkey_taken(modifiers, key)) << modifiers << " " << key;
    for (auto [modifiers, key] : GetParam().free_after)
        EXPECT_FALSE(hotkey_taken(modifiers, key)) << modifiers << " " << key;
}

INSTANTIATE_TEST_SUITE_P(Texts, HotkeyReload,
    ::testing::Values(HotkeyCase { "BothChanged", { "Ctrl + Alt + F7", "Ctrl + Alt + F8" },
                          { "Shift + F7", "Win + F8" }, { { MOD_SHIFT, VK_F7 }, { MOD_WIN, VK_F8 } },
                          { { MOD_CONTROL | MOD_ALT, VK_F7 }, { MOD_CONTROL | MOD_ALT, VK_F8 } } },
        HotkeyCase { "UnparsableStaysUnregistered", { "Ctrl + Alt + F7", "Ctrl + Alt + F8" },
            { "Ctrl + Alt + F7", "Ctrl + Alt + Enter" }, { { MOD_CONTROL | MOD_ALT, VK_F7 } },
            { { MOD_CONTROL | MOD_ALT, VK_F8 }, { MOD_CONTROL | MOD_ALT, VK_RETURN } } }),
    [](const ::testing::TestParamInfo<HotkeyCase>& info) { return info.param.name; });

TEST_F(Daemon, EqualTextsRegisterOnlyTheScreenshotHotkey)
{
    AppSettings settings = quiet_lossless_settings();
    settings.hotkeys = { .screenshot = "Alt + F6", .video = "Alt + F6" };
    configure(settings);
    STEP(start_daemon());
    ASSERT_TRUE(hotkey_taken(MOD_ALT, VK_F6));
    // The combination opens the selection with its toolbar, as the screenshot hotkey does.
    STEP(press_hotkey("alt+F6"));
    STEP(select(area));
    const POINT snap = snap_button(area);
    STEP(click_at(snap.x, snap.y));
    STEP(expect_uploaded_pattern(1, area));
}

TEST_F(Daemon, ExitRemovesTheIconAndReleasesTheMutex)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    ASSERT_TRUE(wait_until([] { return tray_window() != nullptr; }));
    PostMessageW(daemon_window(), WM_COMMAND, 2005, 0);
    ASSERT_TRUE(programs.back()->wait_end());
    EXPECT_EQ(programs.back()->exit_code(), 0u);
    EXPECT_FALSE(daemon_mutex_exists());
    EXPECT_TRUE(daemon_windows().empty());
    EXPECT_TRUE(wait_until([] { return tray_window() == nullptr; })) << "the tray icon stayed";
}

TEST_F(Daemon, SettingsItemStartsTheSettingsProgramBesideIt)
{
    configure(quiet_lossless_settings());
    TempFolder folder;
    const ScopedVariable log(L"FRAMELOFT_STAND_IN_LOG", to_wide(folder / "runs.log"));
    ASSERT_TRUE(
        CopyFileW(to_wide(windows_path(FRAMELOFT_EXE)).c_str(), to_wide(folder / "frameloft.exe").c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(
        to_wide(windows_path(STAND_IN_EXE)).c_str(), to_wide(folder / "frameloft-settings.exe").c_str(), TRUE));
    programs.push_back(std::make_unique<Program>(folder / "frameloft.exe", std::vector<std::string> { "--daemon" }));
    ASSERT_TRUE(wait_until([] { return query_daemon_version() == "1.4.0"; }));
    PostMessageW(daemon_window(), WM_COMMAND, 2003, 0);
    // Past a message posted behind the item, every start it made has been
    // made; once they have ended, each has written its run.
    STEP(after_pipe_commands());
    ASSERT_TRUE(started_processes_ended(programs.back()->id(), L"frameloft-settings.exe"))
        << "the settings program still runs";
    const auto runs = stand_in_runs(folder / "runs.log");
    ASSERT_EQ(runs.size(), 1u) << "starts of the settings program";
    EXPECT_TRUE(runs[0].arguments.empty());
    stop_daemon();
}

// The menu's texts are checked beside the daemon's parts; here its items act.
TEST_F(Daemon, TrayMenuItemsAct)
{
    configure(quiet_lossless_settings());
    STEP(start_daemon());
    // The first item takes a screenshot without the toolbar.
    STEP(choose_tray_item(daemon_window(), { VK_DOWN }));
    STEP(select(area));
    STEP(expect_uploaded_pattern(1, area));
    // The last item ends the daemon.
    STEP(choose_tray_item(daemon_window(), { VK_UP }));
    ASSERT_TRUE(programs.back()->wait_end()) << "Exit did not end the daemon";
    EXPECT_FALSE(daemon_mutex_exists());
}

} // namespace
} // namespace frameloft::testing
