#include "setup_fixture.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/utf.hpp"
#include "ffmpeg/candidates.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "support/app_data.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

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

// Ends the daemon that the installation started, as its quit command does.
void quit_daemon()
{
    send_command(CMD_QUIT);
    EXPECT_TRUE(wait_until([] { return !query_daemon_version(); }, 30s));
}

// The built installer, copied to a folder of its own and run as a user would.
class InstallerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_install_dir();
        std::filesystem::create_directories(std::filesystem::path(to_wide(root / "bin")));
        std::filesystem::copy_file(to_wide(built_program("frameloft_installer.exe")), to_wide(installer));
    }
    void TearDown() override { remove_install_dir(); }

    TempFolder root;
    ScopedAppData app_data;
    std::string installer = root / "bin\\frameloft_installer.exe";
    ScopedVariable profile { L"USERPROFILE", to_wide(root / "profile") };
    ScopedVariable public_folder { L"PUBLIC", to_wide(root / "public") };
    ScopedVariable program_data { L"ProgramData", std::nullopt };
};

TEST_F(InstallerProgramTest, WithoutAdministratorRightsItRelaunchesOnceAndInstallsTheBuiltPrograms)
{
    const std::string log = root / "tools.log";
    ScopedVariable log_variable(L"FRAMELOFT_STAND_IN_LOG", to_wide(log));
    ScopedVariable not_elevated(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    place_stand_ins(root / "bin", { "net.exe", "taskkill.exe", "powershell.exe", "icacls.exe", "cmd.exe" });
    // A present ffmpeg.exe keeps the installer from fetching one.
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    write_bytes(installed("ffmpeg.exe"), "present");

    const UniqueHandle first = start_program(installer, { "--update" });
    ASSERT_TRUE(wait_for_exit(first));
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
}

TEST_F(InstallerProgramTest, InstallThenUninstallWithTheSystemsToolsLeavesOnlyTheConfiguration)
{
    // Away from the stand-ins beside this test, which a program would find in its current folder.
    const UniqueHandle installation = start_program(installer, { "--silent-update" }, root.path());
    ASSERT_TRUE(wait_for_exit(installation, 240s));
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    EXPECT_TRUE(path_exists(installed("uninstall.exe")));

    // In the program folder, as its Start-menu shortcut starts it.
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

    // The background interpreter that "start" runs gets the removal command as
    // it stands. Wine's start rewrites the quotes inside it (and Wine has no
    // timeout.exe), so the command is handed to that interpreter here directly.
    // The system's cmd by its path: the one beside this test is a stand-in.
    ASSERT_TRUE(start_command_line_detached("C:\\windows\\system32\\cmd.exe /c \"cmd.exe /c timeout /t 2 /nobreak > "
                                            "NUL & rmdir /s /q \"C:\\Program Files\\frameloft\"\"",
        0, root.path()));
    EXPECT_TRUE(wait_until([] { return !path_exists(std::string(INSTALL_DIR)); }, 60s));
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    EXPECT_TRUE(path_exists(app_data.file("settings.json")));
}

} // namespace
} // namespace frameloft
