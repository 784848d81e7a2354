#include "daemon_fixture.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "config/config.hpp"
#include "config/config_toml.hpp"
#include "ffmpeg/no_ffmpeg_elsewhere.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/xdotool.hpp"
#include "png/png_reader.hpp"
#include "settings/settings_json.hpp"
#include "support/internet_settings.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <utility>

namespace frameloft::testing {
namespace {

constexpr int32_t CELL = 20;

// The pattern inside its rectangle, black around it.
COLORREF screen_colour(int32_t x, int32_t y)
{
    const RECT& r = ProgramTest::PATTERN_RECT;
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    return inside ? pattern_colour(x, y) : RGB(0, 0, 0);
}

} // namespace

COLORREF pattern_colour(int32_t x, int32_t y)
{
    const int32_t cx = (x - ProgramTest::PATTERN_RECT.left) / CELL;
    const int32_t cy = (y - ProgramTest::PATTERN_RECT.top) / CELL;
    return RGB((cx * 37 + 11) % 256, (cy * 53 + 29) % 256, ((cx + cy) * 71 + 5) % 256);
}

std::string press_hotkey(const std::string& keys)
{
    const RECT& r = ProgramTest::KEY_TARGET_RECT;
    if (auto failure = click_at((r.left + r.right) / 2, (r.top + r.bottom) / 2); !failure.empty())
        return failure;
    return press_key(keys);
}

void ProgramTest::SetUp()
{
    ASSERT_TRUE(browser.ready()) << "Wine's browser launcher could not be redirected";
    use_direct_connections();
    auto started = test_service::TestService::start({ .api_key = "daemon-test-key" });
    ASSERT_TRUE(started) << started.error().text();
    service = std::move(started).value();
    // The daemon reads the screen 30 ms after its overlay is gone: the pattern
    // must be back by then without a repaint of ours.
    pattern = std::make_unique<RootBackground>(screen_colour);
    ASSERT_EQ(pattern->failure(), "");
    key_target = std::make_unique<ColourWindow>(KEY_TARGET_RECT, RGB(40, 40, 40));
    ASSERT_TRUE(key_target->handle());
    empty_clipboard();
    // The recorder finds the encoder on PATH, so nothing is downloaded. It
    // looks in the install folder first, where a setup test may have left one.
    ASSERT_TRUE(no_ffmpeg_elsewhere());
    path = std::make_unique<ScopedVariable>(
        L"PATH", to_wide(real_ffmpeg_folder() + ";C:\\windows\\system32;C:\\windows"));
}

void ProgramTest::TearDown()
{
    stop_daemon();
    programs.clear();
    path.reset();
}

void ProgramTest::write_settings(const AppSettings& settings)
{
    write_bytes(app_data.file("settings.json"), format_settings(settings));
}

void ProgramTest::configure(const AppSettings& settings)
{
    const Config config { .api_endpoint = service->base_url() + "/api", .api_key = "daemon-test-key" };
    write_bytes(app_data.file("config.toml"), format_config(config).value());
    write_settings(settings);
}

AppSettings ProgramTest::quiet_lossless_settings()
{
    AppSettings settings;
    settings.general.play_sound = false;
    settings.general.image_compression = "lossless";
    // Tests that look at the browser turn it on and wait for it.
    settings.general.open_browser = false;
    return settings;
}

std::string ProgramTest::start_daemon(const std::vector<std::string>& arguments)
{
    programs.push_back(std::make_unique<Program>(windows_path(FRAMELOFT_EXE), arguments));
    if (!programs.back()->started())
        return "frameloft.exe did not start: " + programs.back()->start_failure();
    if (!wait_until([] { return query_daemon_version() == "1.4.0"; }))
        return "the daemon never answered on the pipe";
    if (!wait_until([] { return !daemon_windows().empty(); }))
        return "the daemon window never appeared";
    return "";
}

void ProgramTest::stop_daemon()
{
    // A daemon whose window is gone still holds its pipe and mutex while it
    // removes its tray icon (two seconds under Wine): the next test's daemon
    // would find them and end.
    std::vector<std::pair<DWORD, UniqueHandle>> processes;
    for (HWND window : daemon_windows()) {
        const DWORD id = window_process(window);
        processes.emplace_back(id, OpenProcess(SYNCHRONIZE, FALSE, id));
    }
    if (processes.empty())
        return;
    const bool told = send_command(CMD_QUIT);
    // Here, not in the next test, whose daemon would end quietly beside it.
    for (const auto& [id, process] : processes) {
        if (!process)
            ADD_FAILURE() << "the daemon in process " << id << " cannot be waited for";
        else if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0)
            ADD_FAILURE() << "the daemon in process " << id << " still runs 20 s after "
                          << (told ? "it was told to quit" : "the quit command could not be sent");
    }
}

HWND ProgramTest::daemon_window() const
{
    const auto windows = daemon_windows();
    return windows.empty() ? nullptr : windows.front();
}

std::string ProgramTest::start_old_daemon()
{
    constexpr wchar_t ready_name[] = L"Local\\frameloft_program_test_old_daemon_ready";
    const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, ready_name));
    old_daemon = std::make_unique<Program>(windows_path(IPC_PEER_EXE),
        std::vector<std::string> { "daemon-old", old_daemon_folder / "peer.log", to_utf8(ready_name) });
    if (WaitForSingleObject(ready.get(), 20000) != WAIT_OBJECT_0)
        return "the old daemon never got ready";
    if (query_daemon_version() != "1.3.5")
        return "the old daemon does not answer 1.3.5";
    return "";
}

std::string ProgramTest::old_daemon_replaced(DWORD starter)
{
    if (!old_daemon->wait_end())
        return "the old daemon was not stopped";
    // Its log is complete now that it has ended.
    if (read_bytes(old_daemon_folder / "peer.log").find("command") != std::string::npos)
        return "the old daemon was handed a command: " + read_bytes(old_daemon_folder / "peer.log");
    if (!wait_until([] { return query_daemon_version() == "1.4.0"; }))
        return "no new daemon answered";
    const auto windows = daemon_windows();
    if (windows.size() != 1)
        return std::to_string(windows.size()) + " daemon windows";
    const DWORD daemon = window_process(windows.front());
    if (daemon == starter || daemon == old_daemon->id())
        return "the new daemon runs in the wrong process";
    return "";
}

std::string ProgramTest::after_pipe_commands()
{
    if (query_daemon_version() != "1.4.0")
        return "the daemon did not answer";
    PostMessageW(daemon_window(), WM_USER + 101 /* the tray callback */, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); }))
        return "the tray menu never opened";
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    if (!wait_until([&] { return !IsWindowVisible(menu); }))
        return "the tray menu did not close";
    return "";
}

std::string ProgramTest::select(const Selected& rectangle)
{
    HWND overlay = nullptr;
    if (!wait_until([&] { return (overlay = find_overlay()) != nullptr; }))
        return "the overlay never appeared";
    // The overlay takes the pointer once its veil is drawn over the pattern.
    if (!screen_shows(PATTERN_RECT.left + CELL + 5, PATTERN_RECT.top + CELL + 5, RGB(0, 0, 0)))
        return "the overlay never covered the screen";
    return drag_over(overlay, rectangle);
}

std::string ProgramTest::cancel_selection(HWND overlay)
{
    if (!screen_shows(PATTERN_RECT.left + CELL + 5, PATTERN_RECT.top + CELL + 5, RGB(0, 0, 0)))
        return "the overlay never covered the screen";
    // Keys go to the window under the pointer: the pointer moves onto the
    // overlay first, and Esc is pressed again should it come before the
    // overlay has the focus.
    if (auto failure = xdotool({ "mousemove", "640", "30" }); !failure.empty())
        return failure;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (auto failure = press_key("Escape"); !failure.empty())
            return failure;
        if (wait_until([&] { return !IsWindow(overlay); }, std::chrono::seconds(3)))
            return "";
    }
    return "Esc did not close the selection";
}

std::string ProgramTest::link_of(size_t upload) const
{
    return service->base_url() + "/files/upload-" + std::to_string(upload) + ".png";
}

std::string ProgramTest::uploaded_png(size_t uploads, std::string& bytes)
{
    const std::string name = "upload-" + std::to_string(uploads) + ".png";
    std::optional<test_service::TestService::Stored> stored;
    if (!wait_until([&] { return (stored = service->stored(name)).has_value(); }, std::chrono::seconds(60)))
        return "no " + name + " was uploaded";
    if (stored->content_type != "image/png")
        return "content type " + stored->content_type;
    bytes = std::move(stored->bytes);
    return "";
}

std::string ProgramTest::expect_uploaded_pattern(size_t uploads, const Selected& r)
{
    std::string uploaded;
    if (auto failure = uploaded_png(uploads, uploaded); !failure.empty())
        return failure;
    const auto* bytes = reinterpret_cast<const uint8_t*>(uploaded.data());
    auto png = read_png({ bytes, uploaded.size() });
    if (!png)
        return "the upload is no PNG: " + png.error().text();
    const RgbaImage& image = png->image;
    if (image.width != static_cast<uint32_t>(r.width) || image.height != static_cast<uint32_t>(r.height))
        return "the PNG is " + std::to_string(image.width) + " x " + std::to_string(image.height);
    for (int32_t y = 0; y < r.height; ++y) {
        for (int32_t x = 0; x < r.width; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * r.width + x) * 4];
            const COLORREF want = pattern_colour(r.x + x, r.y + y);
            if (p[0] != GetRValue(want) || p[1] != GetGValue(want) || p[2] != GetBValue(want) || p[3] != 255)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(p[0]) + ","
                    + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3])
                    + " where the screen shows " + std::to_string(GetRValue(want)) + ","
                    + std::to_string(GetGValue(want)) + "," + std::to_string(GetBValue(want));
        }
    }
    return "";
}

} // namespace frameloft::testing
