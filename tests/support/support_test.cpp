/*
 * Tests for the test-support helpers, each run against the real Windows or Linux side.
 * ScopedVariable must put an environment variable back as it was, whether it was set or unset
 * before and during the scope. windows_path must map Linux paths onto drive Z. run_linux must
 * report the exit code and both outputs, pass each argument unchanged and stop at its time bound.
 * LinuxFolder must be one folder reachable under both path forms and removed when the value goes.
 * start_process must give the child exactly the folder, environment block and output handle it is
 * handed.
 */
#include "support/linux_command.hpp"
#include "support/scoped_variable.hpp"
#include "support/start_process.hpp"
#include "support/temp_folder.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

namespace frameloft::testing {
namespace {

using namespace std::chrono_literals;

// One state of the variable before the scope and one inside it; nullopt stands for an unset
// variable.
struct VariableCase {
    const char* what;
    std::optional<std::wstring> before;
    std::optional<std::wstring> during;
};

TEST(ScopedVariable, PutsThePreviousStateBack)
{
    const VariableCase cases[] = {
        { "set, then replaced", L"old", L"new" },
        { "set, then removed", L"old", std::nullopt },
        { "unset, then set", std::nullopt, L"new" },
        { "unset, then removed", std::nullopt, std::nullopt },
    };
    constexpr wchar_t NAME[] = L"FRAMELOFT_SCOPED_VARIABLE_TEST";
    for (const VariableCase& c : cases) {
        // A null value removes the variable, so the "unset" cases really start with no variable.
        SetEnvironmentVariableW(NAME, c.before ? c.before->c_str() : nullptr);
        {
            const ScopedVariable variable(NAME, c.during);
            EXPECT_EQ(environment_variable(NAME), c.during) << c.what;
        }
        // Once the scope ends, the earlier state must be back, including absence when the variable
        // did not exist.
        EXPECT_EQ(environment_variable(NAME), c.before) << c.what;
    }
    // Removes the variable so that later tests in this process do not see it.
    SetEnvironmentVariableW(NAME, nullptr);
}

TEST(LinuxPath, IsSeenOnDriveZ)
{
    // Forward slashes become backslashes under Z:, and spaces stay as they are.
    EXPECT_EQ(windows_path("/tmp/a b/c.txt"), "Z:\\tmp\\a b\\c.txt");
    EXPECT_EQ(windows_path("/"), "Z:\\");
}

TEST(RunLinux, ReportsExitCodeAndBothOutputs)
{
    // The output holds both streams as one string, "out" then "err", in the order the shell wrote
    // them.
    const auto run = run_linux({ "/bin/sh", "-c", "printf out; printf err >&2; exit 3" });
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 3);
    EXPECT_EQ(run->output, "outerr");
}

TEST(RunLinux, PassesEachWordAsItIs)
{
    // printf repeats "%s|" for each argument, so each word ends with "|" and the final empty word
    // gives "||". Quotes, backslashes, $HOME and * come through unchanged, which shows that
    // nothing expanded them.
    const auto run = run_linux({ "printf", "%s|", "two words", "it's", "C:\\a\\b", "$HOME", "*", "" });
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_EQ(run->output, "two words|it's|C:\\a\\b|$HOME|*||");
}

TEST(RunLinux, GivesUpAfterTheBound)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(run_linux({ "sleep", "30" }, 500ms));
    // The 20 s limit is far below the 30 s sleep, so a pass shows the 500 ms bound ended the call.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST(LinuxFolder, IsOneFolderUnderBothNamesAndGoesWithTheValue)
{
    std::string windows_name;
    {
        const LinuxFolder first;
        const LinuxFolder second;
        EXPECT_NE(first.unix_path("f"), second.unix_path("f"));
        write_bytes(first.windows_path("f"), "seen from Linux");
        const auto run = run_linux({ "cat", first.unix_path("f") });
        ASSERT_TRUE(run);
        EXPECT_EQ(run->output, "seen from Linux");
        windows_name = first.windows_path("f");
    }
    // Once both values are gone, the Windows name no longer exists.
    EXPECT_EQ(GetFileAttributesW(to_wide(windows_name).c_str()), INVALID_FILE_ATTRIBUTES);
}

// The child's current folder, its whole environment and its standard output
// are the ones given.
TEST(StartProcess, GivesTheChildItsFolderEnvironmentAndOutput)
{
    const TempFolder folder;
    const std::string output_file = folder / "output.txt";
    // The handle must be inheritable, because the child only receives it through inherit_handles.
    SECURITY_ATTRIBUTES inherit { .nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE };
    UniqueFile output(CreateFileW(to_wide(output_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(output);
    wchar_t system[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::string cmd = to_utf8(system) + "\\cmd.exe";
    const std::wstring only_variable = L"FRAMELOFT_START_TEST=given";
    // A one-variable environment block: "name=value", then the string's own terminating null and
    // the block's closing null.
    std::vector<wchar_t> environment(only_variable.begin(), only_variable.end());
    environment.insert(environment.end(), { L'\0', L'\0' });

    // The child's cmd expands %FRAMELOFT_START_TEST% to "given". PATH is absent from its
    // environment, so "%PATH%" stays as written. A bare "cd" then prints the current folder.
    const auto started = start_process(cmd, "cmd /c echo %FRAMELOFT_START_TEST%,%PATH%&cd",
        { .creation_flags = CREATE_NO_WINDOW,
            .inherit_handles = true,
            .output = output.get(),
            .environment = environment,
            .working_folder = folder.path() });
    ASSERT_TRUE(started) << started.error().text();
    ASSERT_EQ(WaitForSingleObject(started->process.get(), 60000), WAIT_OBJECT_0);
    // Closes the test's own handle to the file before its contents are read back.
    output.reset();
    EXPECT_EQ(read_bytes(output_file), "given,%PATH%\r\n" + folder.path() + "\r\n");
}

} // namespace
} // namespace frameloft::testing
