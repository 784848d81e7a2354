#include "setup/setup_steps.hpp"
#include "setup_fixture.hpp"

#include "common/files.hpp"
#include "common/scope_exit.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "powershell/run_powershell.hpp"
#include "setup/desktop_user.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <future>

namespace frameloft {
namespace {

using namespace testing;

// The tools are stand-ins in a tool folder of their own.
class SetupStepsTest : public ::testing::Test {
protected:
    StandInTools tools;
    TempFolder root;
    std::string log = root / "tools.log";
    ScopedVariable log_variable { L"FRAMELOFT_STAND_IN_LOG", to_wide(log) };
};

TEST_F(SetupStepsTest, ElevatedExactlyWhenNetSessionSucceeds)
{
    struct Case {
        const wchar_t* exit_code;
        bool elevated;
    };
    for (const Case c : { Case { L"0", true }, Case { L"2", false }, Case { L"-1", false } }) {
        ScopedVariable exit_code(L"FRAMELOFT_STAND_IN_EXIT_NET", c.exit_code);
        EXPECT_EQ(is_elevated(), c.elevated) << to_utf8(c.exit_code);
    }
    EXPECT_EQ(tool_runs(log), std::vector<ToolRun>(3, ToolRun { "net", { "session" } }));
}

// The tools work in their own folder, never in this program's current one,
// which they could hold open (an elevated installer's is the download folder).
TEST_F(SetupStepsTest, ToolsRunInTheToolFolder)
{
    const std::wstring previous_folder = std::filesystem::current_path().native();
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(root.path()).c_str()));
    const ScopeExit restore_folder([&] { SetCurrentDirectoryW(previous_folder.c_str()); });

    (void)is_elevated();
    stop_running_programs();
    run_powershell("exit 0");

    const auto runs = stand_in_runs(log);
    ASSERT_EQ(runs.size(), 5u);
    for (const StandInRun& run : runs)
        EXPECT_EQ(run.current_folder, tools.folder()) << run.tool;
}

TEST_F(SetupStepsTest, StopsTheThreeProgramsByImageNameInOrderWhateverTaskkillAnswers)
{
    ScopedVariable not_running(L"FRAMELOFT_STAND_IN_EXIT_TASKKILL", L"128");
    stop_running_programs();
    EXPECT_EQ(tool_runs(log),
        (std::vector<ToolRun> { { "taskkill", { "/F", "/IM", "frameloft.exe" } },
            { "taskkill", { "/F", "/IM", "frameloft-video.exe" } },
            { "taskkill", { "/F", "/IM", "frameloft-settings.exe" } } }));
}

TEST_F(SetupStepsTest, StartMenuFolderComesFromAUsableProgramData)
{
    {
        ScopedVariable program_data(L"ProgramData", L"C:\\ProgramData");
        EXPECT_EQ(start_menu_dir(), "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Frameloft");
    }
    {
        ScopedVariable program_data(L"ProgramData", std::nullopt);
        EXPECT_EQ(start_menu_dir(), std::nullopt);
    }
    {
        ScopedVariable program_data(L"ProgramData", std::wstring(L"C:\\Data") + wchar_t(0xD800));
        EXPECT_EQ(start_menu_dir(), std::nullopt);
    }
}

TEST_F(SetupStepsTest, MessageBoxShowsCaptionAndTextAndReturnsThePressedButton)
{
    auto answer = std::async(std::launch::async, [] {
        return show_message_box("Frameloft Probe Box", "Line one\nline \xE2\x80\xA2 two", MB_YESNO | MB_ICONQUESTION);
    });
    const auto box = wait_for_message_box("Frameloft Probe Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Line one\nline \xE2\x80\xA2 two");
    EXPECT_EQ(read_box_look(*box), (BoxLook { { IDYES, IDNO }, BoxIcon::question }));
    press_button(*box, IDNO);
    EXPECT_EQ(answer.get(), IDNO);
}

// The look of a box is read from the box as shown: its buttons and its icon.
TEST_F(SetupStepsTest, TheButtonsAndIconOfAShownBoxCanBeTold)
{
    struct Case {
        unsigned style;
        BoxLook look;
    };
    const Case cases[] = {
        { MB_OK, { { IDOK }, BoxIcon::none } },
        { MB_ICONINFORMATION, { { IDOK }, BoxIcon::information } },
        { MB_ICONERROR, { { IDOK }, BoxIcon::error } },
        { MB_OKCANCEL | MB_ICONWARNING, { { IDOK, IDCANCEL }, BoxIcon::warning } },
        { MB_YESNO | MB_ICONQUESTION, { { IDYES, IDNO }, BoxIcon::question } },
    };
    for (const Case& c : cases) {
        auto answer
            = std::async(std::launch::async, [&] { return show_message_box("Frameloft Probe Box", "Look", c.style); });
        const auto box = wait_for_message_box("Frameloft Probe Box");
        ASSERT_TRUE(box) << c.style;
        EXPECT_EQ(read_box_look(*box), c.look) << c.style;
        press_button(*box, c.look.buttons.front());
        EXPECT_EQ(answer.get(), c.look.buttons.front());
        EXPECT_TRUE(wait_until([] { return !FindWindowW(L"#32770", L"Frameloft Probe Box"); }));
    }
}

// The product takes its tools from the system folder: stand-ins beside the
// running program and in its current folder, where a bare name is looked up
// first, are never run, and the command lines reach the system's tools. (This
// program is built into a folder of its own, so that no other program finds
// the stand-ins beside it.)
TEST(SystemTools, StandInsBesideTheProgramAndInTheCurrentFolderAreNotRun)
{
    ASSERT_TRUE(system_folder());
    ASSERT_EQ(tool_folder(), system_folder());
    const TempFolder current;
    const std::string beside = program_folder().value();
    std::vector<std::string> placed;
    const ScopeExit remove_placed([&] {
        for (const std::string& path : placed)
            DeleteFileW(to_wide(path).c_str());
    });
    place_tool_stand_ins(current.path());
    for (const char* tool : { "net.exe", "taskkill.exe", "icacls.exe", "cmd.exe", "powershell.exe" }) {
        placed.push_back(join_path(beside, tool));
        ASSERT_TRUE(CopyFileW(to_wide(tool_stand_in_program()).c_str(), to_wide(placed.back()).c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(
            to_wide(tool_stand_in_program()).c_str(), to_wide(join_path(current.path(), tool)).c_str(), FALSE));
    }
    const std::wstring previous_folder = std::filesystem::current_path().native();
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(current.path()).c_str()));
    const ScopeExit restore_folder([&] { SetCurrentDirectoryW(previous_folder.c_str()); });
    const std::string log = current / "tools.log";
    const ScopedVariable log_variable(L"FRAMELOFT_STAND_IN_LOG", to_wide(log));
    const ScopedVariable not_elevated(L"FRAMELOFT_STAND_IN_EXIT", L"2");

    EXPECT_TRUE(is_elevated()); // Wine's own "net session" ends with 0
    stop_running_programs();
    run_powershell("exit 3");
    EXPECT_EQ(stand_in_runs(log).size(), 0u);
}

// Without the system folder a tool is not started at all: a bare name would
// be looked up in the current folder.
TEST(SystemTools, NoToolStartsWhenTheSystemFolderCannotBeHad)
{
    const TempFolder current;
    place_tool_stand_ins(current.path());
    const std::wstring previous_folder = std::filesystem::current_path().native();
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(current.path()).c_str()));
    const ScopeExit restore_folder([&] { SetCurrentDirectoryW(previous_folder.c_str()); });
    use_tool_folder(std::string());
    const ScopeExit system_folder_again([] { use_tool_folder(std::nullopt); });
    const std::string log = current / "tools.log";
    const ScopedVariable log_variable(L"FRAMELOFT_STAND_IN_LOG", to_wide(log));

    EXPECT_EQ(tool_folder(), std::nullopt);
    EXPECT_FALSE(is_elevated());
    stop_running_programs();
    run_powershell("exit 0");
    EXPECT_EQ(run_tool_hidden("icacls.exe", { "x" }), std::nullopt);
    EXPECT_EQ(run_tool_hidden("cmd.exe", { "/c", "exit 0" }), std::nullopt);
    EXPECT_EQ(stand_in_runs(log).size(), 0u);
}

// What the elevated installer starts runs with the token of the desktop
// shell's process, in the folder it is given: here this test plays the shell.
TEST_F(SetupStepsTest, AProgramStartsAsTheDesktopUserOnlyWhenADesktopShellRuns)
{
    const std::string program = tools.folder() + "\\frameloft.exe";
    ASSERT_TRUE(CopyFileW(to_wide(tool_stand_in_program()).c_str(), to_wide(program).c_str(), FALSE));
    ASSERT_EQ(GetShellWindow(), nullptr);
    EXPECT_FALSE(start_as_desktop_user(program, { "--daemon" }, root.path()));

    const PlayedShell shell;
    ASSERT_TRUE(shell);
    EXPECT_TRUE(start_as_desktop_user(program, { "--daemon" }, root.path()));
    EXPECT_TRUE(wait_until([&] { return !tool_runs(log).empty(); }));
    EXPECT_EQ(tool_runs(log), (std::vector<ToolRun> { { "frameloft", { "--daemon" } } }));
    EXPECT_EQ(stand_in_runs(log).at(0).current_folder, root.path());
}

} // namespace
} // namespace frameloft
