#include "setup_fixture.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "ffmpeg/candidates.hpp"
#include "support/app_data.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace frameloft {
namespace {

using namespace testing;

const char* const CONFIRMATION = "Uninstall Frameloft";
const char* const FINAL = "Frameloft Uninstall";

// The uninstaller's build under test, whose tools are stand-ins, over an
// installation made up by the test.
class UninstallerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_install_dir();
        std::filesystem::create_directories(std::filesystem::path(to_wide(root / "bin")));
        std::filesystem::copy_file(to_wide(program_under_test("uninstall_under_test.exe")), to_wide(uninstaller));
        for (const char* name : { "frameloft.exe", "frameloft-video.exe", "frameloft-settings.exe", "config.toml",
                 "settings.json", "unins000.exe", "uninstall.exe", "ffmpeg.exe" })
            make_file(installed(name), "x");
        for (const char* shortcut : { "profile\\Desktop\\Frameloft.lnk", "profile\\Desktop\\Frameloft Settings.lnk",
                 "public\\Desktop\\Frameloft Video.lnk", "profile\\OneDrive\\Desktop\\Frameloft.lnk",
                 "profile\\Desktop\\other.lnk" })
            make_file(root / shortcut, "x");
        make_file(start_menu + "\\Frameloft.lnk", "x");
        make_file(app_data.file("config.toml"), "x");
    }
    void TearDown() override { remove_install_dir(); }

    // Yes in the confirmation of the uninstaller that the test started, which
    // then starts its elevated copy and ends; Yes again in the copy's, and OK
    // in its final box.
    static void confirm_in_both_copies(const UniqueHandle& first_copy)
    {
        const auto first = wait_for_message_box(CONFIRMATION);
        ASSERT_TRUE(first);
        press_button(*first, IDYES);
        ASSERT_TRUE(wait_for_exit(first_copy));
        const auto second = wait_for_message_box(CONFIRMATION);
        ASSERT_TRUE(second);
        press_button(*second, IDYES);
        const auto final_box = wait_for_message_box(FINAL);
        ASSERT_TRUE(final_box);
        press_button(*final_box, IDOK);
    }

    StandInTools tools;
    TempFolder root;
    ScopedAppData app_data;
    std::string uninstaller = root / "bin\\uninstall.exe";
    std::string log = root / "tools.log";
    std::string start_menu = root / "programdata\\Microsoft\\Windows\\Start Menu\\Programs\\Frameloft";
    ScopedVariable log_variable { L"FRAMELOFT_STAND_IN_LOG", to_wide(log) };
    ScopedVariable profile { L"USERPROFILE", to_wide(root / "profile") };
    ScopedVariable public_folder { L"PUBLIC", to_wide(root / "public") };
    ScopedVariable program_data { L"ProgramData", to_wide(root / "programdata") };
};

TEST_F(UninstallerProgramTest, NoInTheConfirmationChangesNothing)
{
    const ProgramTree run(uninstaller, {});
    const auto box = wait_for_message_box(CONFIRMATION);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text,
        "Are you sure you want to completely remove Frameloft and all of its components from your computer?");
    EXPECT_EQ(read_box_look(*box), (BoxLook { { IDYES, IDNO }, BoxIcon::question }));
    press_button(*box, IDNO);
    // A tool or a copy started on the way out has written its run once the whole tree has ended.
    ASSERT_TRUE(run.wait_for_all()) << boxes_with_caption(CONFIRMATION) << " confirmations still open";
    EXPECT_EQ(tool_runs(log), std::vector<ToolRun> {});
    EXPECT_TRUE(path_exists(installed("frameloft.exe")));
    EXPECT_TRUE(path_exists(start_menu));
    EXPECT_TRUE(path_exists(root / "profile\\Desktop\\Frameloft.lnk"));
}

// The folder's removal is started before the final box, and held until the
// uninstaller is done: it runs only once the box has been closed.
TEST_F(UninstallerProgramTest, YesRemovesShortcutsEntryAndFilesThenTheFolderOnceTheUninstallerIsDone)
{
    const UniqueHandle process = start_program(uninstaller, {});
    const auto confirmation = wait_for_message_box(CONFIRMATION);
    ASSERT_TRUE(confirmation);
    press_button(*confirmation, IDYES);

    const auto final_box = wait_for_message_box(FINAL);
    ASSERT_TRUE(final_box);
    const uint64_t box_seen = system_time_now();
    const std::vector<DWORD> started = started_processes(GetProcessId(process.get()));
    ASSERT_EQ(started.size(), 1u) << "the removal is not started before the final box";
    EXPECT_TRUE(is_held(started[0]));
    EXPECT_EQ(final_box->text, "Frameloft was successfully removed from your computer.");
    EXPECT_EQ(read_box_look(*final_box), (BoxLook { { IDOK }, BoxIcon::information }));
    EXPECT_EQ(tool_runs(log),
        (std::vector<ToolRun> { { "net", { "session" } }, { "taskkill", { "/F", "/IM", "frameloft.exe" } },
            { "taskkill", { "/F", "/IM", "frameloft-video.exe" } },
            { "taskkill", { "/F", "/IM", "frameloft-settings.exe" } },
            { "powershell",
                { "-NoProfile", "-NonInteractive", "-Command",
                    "Remove-Item -Path 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Frameloft' "
                    "-Recurse -Force -ErrorAction SilentlyContinue" } } }));
    for (const char* name : { "frameloft.exe", "frameloft-video.exe", "frameloft-settings.exe", "config.toml",
             "settings.json", "unins000.exe" })
        EXPECT_FALSE(path_exists(installed(name))) << name;
    EXPECT_TRUE(path_exists(installed("uninstall.exe")));
    EXPECT_TRUE(path_exists(installed("ffmpeg.exe")));
    EXPECT_FALSE(path_exists(start_menu));
    EXPECT_FALSE(path_exists(root / "profile\\Desktop\\Frameloft.lnk"));
    EXPECT_FALSE(path_exists(root / "profile\\Desktop\\Frameloft Settings.lnk"));
    EXPECT_FALSE(path_exists(root / "public\\Desktop\\Frameloft Video.lnk"));
    EXPECT_TRUE(path_exists(root / "profile\\Desktop\\other.lnk"));
    EXPECT_TRUE(path_exists(root / "profile\\OneDrive\\Desktop\\Frameloft.lnk"));
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));

    const uint64_t box_closed = system_time_now();
    press_button(*final_box, IDOK);
    ASSERT_TRUE(wait_for_exit(process));
    // The removal is not waited for.
    ASSERT_TRUE(wait_until([&] { return stand_in_runs(log).size() == 6; }));
    const StandInRun removal = stand_in_runs(log).back();
    EXPECT_EQ(removal.tool, "cmd");
    EXPECT_EQ(removal.command_line,
        "cmd /c start \"\" /b cmd.exe /c \"cmd.exe /c timeout /t 2 /nobreak > NUL & rmdir /s /q \"C:\\Program "
        "Files\\frameloft\"\"");
    EXPECT_EQ(removal.current_folder, tools.folder());
    EXPECT_LT(removal.created, box_seen);
    EXPECT_GT(removal.ran, box_closed);
}

// Without the system folder no tool is started, nor the folder's removal: a
// bare name would be looked up in the uninstaller's current folder, here the
// program folder, as its Start-menu shortcut has it. The elevation test cannot
// run either, so the copy that the uninstaller starts asks again.
TEST_F(UninstallerProgramTest, WithoutTheSystemFolderNoToolAndNoRemovalStarts)
{
    const ScopedVariable no_system_folder(TOOL_FOLDER_VARIABLE, L"");
    place_tool_stand_ins(std::string(INSTALL_DIR));
    const ProgramTree run(uninstaller, {}, std::string(INSTALL_DIR));
    ASSERT_NO_FATAL_FAILURE(confirm_in_both_copies(run.process()));
    ASSERT_TRUE(run.wait_for_all());
    EXPECT_EQ(stand_in_runs(log).size(), 0u);
    EXPECT_FALSE(path_exists(installed("frameloft.exe")));
    EXPECT_TRUE(path_exists(installed("uninstall.exe")));
}

TEST_F(UninstallerProgramTest, ANotElevatedUninstallerAsksAgainInTheCopyItStartsAndStartsOnlyOne)
{
    ScopedVariable not_elevated(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    const ProgramTree run(uninstaller, {});
    // The elevated copy asks again and then goes on without testing again.
    ASSERT_NO_FATAL_FAILURE(confirm_in_both_copies(run.process()));
    // A further copy would still wait for its confirmation.
    ASSERT_TRUE(run.wait_for_all()) << boxes_with_caption(CONFIRMATION) << " confirmations still open";
    const auto runs = tool_runs(log);
    EXPECT_EQ(runs.size(), 6u) << ::testing::PrintToString(runs);
    EXPECT_EQ(std::ranges::count(runs, ToolRun { "net", { "session" } }), 1);
    EXPECT_FALSE(path_exists(installed("frameloft.exe")));
}

} // namespace
} // namespace frameloft
