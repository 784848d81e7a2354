#include "setup/setup_steps.hpp"
#include "setup_fixture.hpp"

#include "common/utf.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <future>

namespace frameloft {
namespace {

using namespace testing;

// The tools are the stand-ins built beside this test.
class SetupStepsTest : public ::testing::Test {
protected:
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
    press_button(*box, IDNO);
    EXPECT_EQ(answer.get(), IDNO);
}

} // namespace
} // namespace frameloft
