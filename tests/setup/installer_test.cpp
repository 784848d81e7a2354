#include "installer.hpp"
#include "installer_texts.hpp"
#include "setup_fixture.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "config/config.hpp"
#include "ffmpeg/candidates.hpp"
#include "settings/settings_json.hpp"
#include "support/app_data.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "test_service/test_service.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace frameloft {
namespace {

using namespace testing;

const std::string REAL_FFMPEG = FRAMELOFT_DEPS_DIR "/ffmpeg/ffmpeg.exe";

struct BoxShown {
    std::string caption;
    std::string text;
    unsigned style;
};

std::string installed(const std::string& name)
{
    return std::string(INSTALL_DIR) + "\\" + name;
}

ToolRun powershell(const std::string& script)
{
    return { "powershell", { "-NoProfile", "-NonInteractive", "-Command", script } };
}

// Runs the installer in this process. The tools it starts are the stand-ins
// built beside this test; the started main and settings programs are stand-ins
// too, so that their starts are logged.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_install_dir();
        for (const char* folder : { "profile\\Desktop", "public", "programdata" })
            std::filesystem::create_directories(std::filesystem::path(to_wide(root / folder)));
        auto started = test_service::TestService::start({ .ffmpeg_file = REAL_FFMPEG });
        ASSERT_TRUE(started) << started.error().text();
        service = std::move(*started);
        stand_in = read_bytes(stand_in_program());
    }
    void TearDown() override { remove_install_dir(); }

    InstallerEnvironment environment()
    {
        return { { { { "frameloft.exe", stand_in }, { "frameloft-video.exe", "video program" },
                     { "frameloft-settings.exe", stand_in }, { "uninstall.exe", "uninstaller" } } },
            service->base_url() + "/downloads/ffmpeg.exe", std::chrono::seconds(60),
            [this](std::string_view caption, std::string_view text, unsigned style) {
                boxes.push_back({ std::string(caption), std::string(text), style });
                return IDOK;
            } };
    }

    // The installer's own tool runs, and the detached starts once they are logged.
    std::vector<ToolRun> runs(size_t detached_starts)
    {
        std::vector<ToolRun> logged;
        wait_until([&] {
            logged = tool_runs(log);
            const auto starts
                = std::ranges::count_if(logged, [](const ToolRun& run) { return run.tool.starts_with("frameloft"); });
            return starts >= static_cast<long>(detached_starts);
        });
        return logged;
    }

    std::vector<ToolRun> shortcut_runs(const std::string& folder, bool with_uninstaller)
    {
        std::vector<ToolRun> expected {
            powershell(shortcut_script(
                folder + "\\Frameloft.lnk", installed("frameloft.exe"), "Capture and share screenshots")),
            powershell(shortcut_script(folder + "\\Frameloft Video.lnk", installed("frameloft-video.exe"),
                "Capture and share video clips and GIFs")),
            powershell(shortcut_script(folder + "\\Frameloft Settings.lnk", installed("frameloft-settings.exe"),
                "Configure Frameloft options and API key")),
        };
        if (with_uninstaller)
            expected.push_back(powershell(shortcut_script(folder + "\\Uninstall Frameloft.lnk",
                installed("uninstall.exe"), "Uninstall Frameloft from your computer")));
        return expected;
    }

    TempFolder root;
    ScopedAppData app_data;
    std::string log = root / "tools.log";
    ScopedVariable log_variable { L"FRAMELOFT_STAND_IN_LOG", to_wide(log) };
    ScopedVariable profile { L"USERPROFILE", to_wide(root / "profile") };
    ScopedVariable public_folder { L"PUBLIC", to_wide(root / "public") };
    ScopedVariable program_data { L"ProgramData", to_wide(root / "programdata") };
    std::unique_ptr<test_service::TestService> service;
    std::string stand_in;
    std::vector<BoxShown> boxes;
};

TEST_F(InstallerTest, InstallsEverythingInOrderAndStartsTheProgramsLast)
{
    run_installer({ "frameloft_installer.exe" }, environment());

    EXPECT_EQ(read_bytes(installed("frameloft.exe")), stand_in);
    EXPECT_EQ(read_bytes(installed("frameloft-video.exe")), "video program");
    EXPECT_EQ(read_bytes(installed("frameloft-settings.exe")), stand_in);
    EXPECT_EQ(read_bytes(installed("uninstall.exe")), "uninstaller");
    EXPECT_EQ(read_bytes(installed("ffmpeg.exe")), read_bytes(REAL_FFMPEG));
    EXPECT_FALSE(path_exists(installed("ffmpeg.exe.tmp")));
    EXPECT_EQ(read_bytes(app_data.file("config.toml")), config_template(DEFAULT_API_ENDPOINT));
    EXPECT_EQ(read_bytes(app_data.file("settings.json")), format_settings(AppSettings {}));

    const std::string start_menu = root / "programdata\\Microsoft\\Windows\\Start Menu\\Programs\\Frameloft";
    EXPECT_TRUE(path_exists(start_menu));
    std::vector<ToolRun> expected { { "net", { "session" } }, { "taskkill", { "/F", "/IM", "frameloft.exe" } },
        { "taskkill", { "/F", "/IM", "frameloft-video.exe" } },
        { "taskkill", { "/F", "/IM", "frameloft-settings.exe" } }, powershell(uninstall_entry_script(INSTALL_DIR)),
        powershell(run_entry_script(installed("frameloft.exe"))) };
    for (const ToolRun& run : shortcut_runs(root / "profile\\Desktop", false))
        expected.push_back(run);
    for (const ToolRun& run : shortcut_runs(start_menu, true))
        expected.push_back(run);
    // The two programs are started without waiting, so they may log in either order.
    std::vector<ToolRun> logged = runs(2);
    ASSERT_EQ(logged.size(), expected.size() + 2);
    std::vector<ToolRun> started(logged.end() - 2, logged.end());
    logged.resize(expected.size());
    EXPECT_EQ(logged, expected);
    std::ranges::sort(started, {}, &ToolRun::tool);
    EXPECT_EQ(started, (std::vector<ToolRun> { { "frameloft", { "--daemon" } }, { "frameloft-settings", {} } }));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Frameloft Setup - Installation Complete");
    EXPECT_EQ(boxes[0].text, COMPLETION_MESSAGE);
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(MB_ICONINFORMATION));
}

TEST_F(InstallerTest, SilentModeShowsNoBoxAndStartsNoSettings)
{
    for (const char* flag : { "--update", "--silent-update" }) {
        run_installer({ "frameloft_installer.exe", "other", flag }, environment());
        EXPECT_TRUE(boxes.empty()) << flag;
    }
    const auto logged = runs(2);
    EXPECT_EQ(std::ranges::count(logged, ToolRun { "frameloft", { "--daemon" } }), 2);
    EXPECT_EQ(std::ranges::count_if(logged, [](const ToolRun& run) { return run.tool == "frameloft-settings"; }), 0);
    EXPECT_TRUE(is_silent_mode({ "--update" }));
    EXPECT_FALSE(is_silent_mode({ "--Update", "/update", "--silent" }));
}

TEST_F(InstallerTest, ExistingConfigurationIsKeptAndOnlyTheMissingFileWritten)
{
    write_bytes(app_data.file("config.toml"), "api_endpoint = \"x\"\napi_key = \"mine\"\n");
    run_installer({ "--update" }, environment());
    EXPECT_EQ(read_bytes(app_data.file("config.toml")), "api_endpoint = \"x\"\napi_key = \"mine\"\n");
    EXPECT_EQ(read_bytes(app_data.file("settings.json")), format_settings(AppSettings {}));
}

TEST_F(InstallerTest, AnFfmpegThatCannotBeFetchedOrCheckedIsNotPlacedAndSetupGoesOn)
{
    const test_service::ScriptedReply failures[] = { { .status = 404, .body = "gone" },
        { .status = 200, .body = "not the expected program", .content_type = "application/octet-stream" } };
    for (const auto& failure : failures) {
        service->script("/downloads/ffmpeg.exe", failure);
        run_installer({ "--update" }, environment());
        EXPECT_FALSE(path_exists(installed("ffmpeg.exe"))) << failure.status;
        EXPECT_FALSE(path_exists(installed("ffmpeg.exe.tmp"))) << failure.status;
        EXPECT_EQ(read_bytes(installed("uninstall.exe")), "uninstaller");
    }
    EXPECT_EQ(std::ranges::count(runs(2), ToolRun { "frameloft", { "--daemon" } }), 2);
}

TEST_F(InstallerTest, APresentFfmpegIsLeftAloneAndNotFetched)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    write_bytes(installed("ffmpeg.exe"), "the user's own");
    run_installer({ "--update" }, environment());
    EXPECT_EQ(read_bytes(installed("ffmpeg.exe")), "the user's own");
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(InstallerTest, WithoutProgramDataOrADesktopNoShortcutIsMade)
{
    std::filesystem::remove_all(std::filesystem::path(to_wide(root / "profile\\Desktop")));
    ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    run_installer({ "--update" }, environment());
    const auto logged = runs(1);
    EXPECT_EQ(std::ranges::count_if(logged, [](const ToolRun& run) { return run.tool == "powershell"; }), 2);
}

TEST_F(InstallerTest, OldDesktopShortcutsGoFromEveryDesktopAndNewOnesAreMadeOnTheFirst)
{
    const std::string one_drive = root / "profile\\OneDrive\\Desktop";
    std::filesystem::create_directories(std::filesystem::path(to_wide(one_drive)));
    write_bytes(one_drive + "\\Frameloft Video.lnk", "old");
    write_bytes(root / "profile\\Desktop\\Frameloft.lnk", "old");
    ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    run_installer({ "--update" }, environment());
    EXPECT_FALSE(path_exists(one_drive + "\\Frameloft Video.lnk"));
    EXPECT_FALSE(path_exists(root / "profile\\Desktop\\Frameloft.lnk"));
    std::vector<ToolRun> logged = runs(1);
    std::erase_if(logged, [](const ToolRun& run) { return run.tool != "powershell"; });
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(std::vector<ToolRun>(logged.begin() + 2, logged.end()), shortcut_runs(root / "profile\\Desktop", false));
}

TEST_F(InstallerTest, AProgramFileThatCannotBeWrittenStopsTheInstallationWithTheSystemsError)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    write_bytes(installed("frameloft-settings.exe"), "held");
    const UniqueFile held(CreateFileW(
        to_wide(installed("frameloft-settings.exe")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    run_installer({ "--update" }, environment());

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Frameloft Setup Error");
    EXPECT_TRUE(boxes[0].text.starts_with("Installation failed:\n")) << boxes[0].text;
    EXPECT_TRUE(boxes[0].text.ends_with(" (os error 32)")) << boxes[0].text;
    EXPECT_GT(boxes[0].text.size(), std::string("Installation failed:\n (os error 32)").size());
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(MB_ICONERROR));
    // Written in order: those before the failure stay, nothing after it happens.
    EXPECT_EQ(read_bytes(installed("frameloft-video.exe")), "video program");
    EXPECT_FALSE(path_exists(installed("uninstall.exe")));
    EXPECT_FALSE(path_exists(installed("ffmpeg.exe")));
    const auto logged = tool_runs(log);
    EXPECT_EQ(logged.size(), 4u); // net and the three taskkill runs
}

} // namespace
} // namespace frameloft
