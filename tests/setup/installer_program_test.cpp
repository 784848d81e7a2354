#include "setup_fixture.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/scope_exit.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "ffmpeg/candidates.hpp"
#include "installer_texts.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "support/app_data.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

// Exported by user32 but missing from MinGW's headers.
extern "C" BOOL WINAPI SetShellWindow(HWND window);

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using namespace testing;

std::string installed(const std::string& name)
{
    return std::string(INSTALL_DIR) + "\\" + name;
}

bool daemon_answers()
{
    return query_daemon_version() == "1.4.0";
}

// The process that owns a window, to wait for.
UniqueHandle process_of(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return UniqueHandle(id ? OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr);
}

// Ends the daemon that the installation started, as its quit command does,
// and waits for its process: until then the installed frameloft.exe is in use
// and neither the next installation nor the clean-up could replace it.
void quit_daemon()
{
    const UniqueHandle daemon = process_of(FindWindowW(DAEMON_WINDOW_CLASS, nullptr));
    ASSERT_TRUE(daemon) << "no daemon window";
    send_command(CMD_QUIT);
    EXPECT_TRUE(wait_until([] { return !query_daemon_version(); }, 30s));
    EXPECT_EQ(WaitForSingleObject(daemon.get(), 30000), WAIT_OBJECT_0) << "the daemon did not end";
}

HWND settings_window()
{
    return FindWindowW(L"FrameloftSettingsClass", L"Frameloft Settings");
}

// The installer, copied to a folder of its own and run as a user would.
class InstallerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_install_dir();
        std::filesystem::create_directories(std::filesystem::path(to_wide(root / "bin")));
    }
    void TearDown() override { remove_install_dir(); }

    // The build under test, whose tools are stand-ins, without administrator
    // rights; a present ffmpeg.exe keeps it from fetching one.
    void prepare_build_under_test()
    {
        std::filesystem::copy_file(
            to_wide(program_under_test("frameloft_installer_under_test.exe")), to_wide(installer));
        std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
        write_bytes(installed("ffmpeg.exe"), "present");
    }

    TempFolder root;
    ScopedAppData app_data;
    std::string installer = root / "bin\\frameloft_installer.exe";
    std::string log = root / "tools.log";
    ScopedVariable log_variable { L"FRAMELOFT_STAND_IN_LOG", to_wide(log) };
    ScopedVariable profile { L"USERPROFILE", to_wide(root / "profile") };
    ScopedVariable public_folder { L"PUBLIC", to_wide(root / "public") };
    ScopedVariable program_data { L"ProgramData", std::nullopt };
};

TEST_F(InstallerProgramTest, WithoutAdministratorRightsAnUpdateInstallsSilentlyThroughOneElevatedCopy)
{
    const StandInTools tools;
    ScopedVariable not_elevated(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    prepare_build_under_test();

    // The first copy waits for its elevated copy, which must not stop at a
    // completion box, and then starts the daemon itself.
    const UniqueHandle first = start_program(installer, { "--update" });
    ASSERT_TRUE(wait_for_exit(first));
    EXPECT_FALSE(FindWindowW(L"#32770", L"Frameloft Setup - Installation Complete"));
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    quit_daemon();

    for (const char* program : { "frameloft.exe", "frameloft-video.exe", "frameloft-settings.exe", "uninstall.exe" })
        EXPECT_EQ(read_bytes(installed(program)), read_bytes(built_program(program))) << program;
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    EXPECT_TRUE(path_exists(app_data.file("settings.json")));
    const auto runs = tool_runs(log);
    // One elevation test, in the first copy; the folder keeps its inherited rights (no icacls).
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0], (ToolRun { "net", { "session" } }));
    EXPECT_EQ(runs[1], (ToolRun { "taskkill", { "/F", "/IM", "frameloft.exe" } }));
    EXPECT_EQ(runs[4].tool, "powershell");
    EXPECT_EQ(runs[5].tool, "powershell");
    EXPECT_FALSE(settings_window());
}

TEST_F(InstallerProgramTest, TheSettingsProgramStartsOnlyOnceTheCompletionBoxIsClosed)
{
    const StandInTools tools;
    ScopedVariable not_elevated(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    prepare_build_under_test();

    const UniqueHandle first = start_program(installer, {});
    const auto box = wait_for_message_box("Frameloft Setup - Installation Complete", 120s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, COMPLETION_MESSAGE);
    EXPECT_EQ(read_box_look(*box), (BoxLook { { IDOK }, BoxIcon::information }));
    EXPECT_FALSE(wait_for_exit(first, 0ms));
    EXPECT_FALSE(settings_window());

    press_button(*box, IDOK);
    EXPECT_TRUE(wait_until([] { return settings_window() != nullptr; }, 60s));
    EXPECT_TRUE(wait_for_exit(first));
    const UniqueHandle settings = process_of(settings_window());
    PostMessageW(settings_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(settings.get(), 30000), WAIT_OBJECT_0) << "the settings program did not end";
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    quit_daemon();
}

// The products themselves with the system's tools: stand-ins beside the
// installer and the uninstaller and in their current folders are never run.
// Elevated from the outset, the installer starts the daemon as the desktop
// shell's user: this test plays the shell.
TEST_F(InstallerProgramTest, InstallThenUninstallRunsOnlyTheSystemsToolsAndLeavesOnlyTheConfiguration)
{
    std::filesystem::copy_file(to_wide(built_program("frameloft_installer.exe")), to_wide(installer));
    const std::string current = root / "current";
    std::filesystem::create_directories(std::filesystem::path(to_wide(current)));
    for (const std::string& folder : { root / "bin", current }) {
        place_tool_stand_ins(folder);
        for (const char* bare : { "powershell.exe", "icacls.exe" })
            std::filesystem::copy_file(to_wide(tool_stand_in_program()), to_wide(join_path(folder, bare)));
    }
    const HWND shell = CreateWindowW(L"STATIC", L"Desktop shell", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(shell);
    const ScopeExit close_shell([&] { DestroyWindow(shell); });
    ASSERT_TRUE(SetShellWindow(shell));

    // A winhttp.dll planted in the same places, which Wine is told to prefer to
    // its own for this program wherever it finds one first; the installer loads
    // WinHTTP for its download of ffmpeg.exe. (Only WinHTTP: with bcrypt.dll
    // and winmm.dll planted as well, one of them was loaded now and then, it
    // seems by Wine's own DLLs, whose imports Wine looks up as a program's.)
    const std::string planted_marks = root / "planted DLLs loaded";
    std::filesystem::create_directories(std::filesystem::path(to_wide(planted_marks)));
    const ScopedVariable mark(L"FRAMELOFT_PLANTED_DLL_MARK", to_wide(planted_marks));
    const wchar_t* const app_defaults = L"Software\\Wine\\AppDefaults\\frameloft_installer.exe";
    HKEY overrides = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(app_defaults) + L"\\DllOverrides").c_str(), 0, nullptr,
                  0, KEY_SET_VALUE, nullptr, &overrides, nullptr),
        ERROR_SUCCESS);
    const ScopeExit remove_overrides([&] { RegDeleteTreeW(HKEY_CURRENT_USER, app_defaults); });
    RegSetValueExW(overrides, L"winhttp", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"native,builtin"), 30);
    RegCloseKey(overrides);
    for (const std::string& folder : { root / "bin", current })
        std::filesystem::copy_file(to_wide(FRAMELOFT_PLANTED_DLL), to_wide(join_path(folder, "winhttp.dll")));

    const UniqueHandle installation = start_program(installer, { "--silent-update" }, current);
    ASSERT_TRUE(wait_for_exit(installation, 240s));
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(to_wide(planted_marks))));
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    EXPECT_TRUE(path_exists(installed("uninstall.exe")));

    // In the program folder, as its Start-menu shortcut starts it.
    place_tool_stand_ins(std::string(INSTALL_DIR));
    std::filesystem::copy_file(to_wide(tool_stand_in_program()), to_wide(installed("powershell.exe")));
    const UniqueHandle removal = start_program(installed("uninstall.exe"), {}, std::string(INSTALL_DIR));
    const auto confirmation = wait_for_message_box("Uninstall Frameloft");
    ASSERT_TRUE(confirmation);
    press_button(*confirmation, IDYES);
    const auto final_box = wait_for_message_box("Frameloft Uninstall");
    ASSERT_TRUE(final_box);
    press_button(*final_box, IDOK);
    ASSERT_TRUE(wait_for_exit(removal));
    EXPECT_FALSE(query_daemon_version());
    EXPECT_FALSE(path_exists(installed("frameloft.exe")));
    EXPECT_EQ(stand_in_runs(log).size(), 0u);

    // The background interpreter that "start" runs gets the removal command as
    // it stands. Wine's start rewrites the quotes inside it (and Wine has no
    // timeout.exe), so the command is handed to that interpreter here directly.
    ASSERT_TRUE(start_command_line_detached(system_folder() + "\\cmd.exe",
        "cmd.exe /c \"cmd.exe /c timeout /t 2 /nobreak > NUL & rmdir /s /q \"C:\\Program Files\\frameloft\"\"", 0,
        root.path()));
    EXPECT_TRUE(wait_until([] { return !path_exists(std::string(INSTALL_DIR)); }, 60s));
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    EXPECT_TRUE(path_exists(app_data.file("settings.json")));
}

} // namespace
} // namespace frameloft
