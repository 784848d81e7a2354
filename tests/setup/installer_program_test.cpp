#include "installer.hpp"
#include "installer_texts.hpp"
#include "setup_fixture.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/scope_exit.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"
#include "ffmpeg/candidates.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "support/app_data.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/registry_backup.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using namespace testing;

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

// The window of the settings program that the installation started. Other
// test programs show windows of the same class and title (the settings
// window's own tests do), which are not it: the program folder is this test's
// alone, so only its programs run from there.
HWND settings_window()
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"FrameloftSettingsClass", L"Frameloft Settings"))) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (process_runs(id, installed("frameloft-settings.exe")))
            return window;
    }
    return nullptr;
}

// Closes the settings program's window and waits for its process.
void close_settings_program()
{
    const UniqueHandle settings = process_of(settings_window());
    ASSERT_TRUE(settings) << "no settings window";
    PostMessageW(settings_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(settings.get(), 30000), WAIT_OBJECT_0) << "the settings program did not end";
}

// Takes away the DLL overrides that a run killed in the middle of the
// planted-DLL test left behind.
void restore_planted_dll_overrides();

// The installer, copied to a folder of its own and run as a user would.
class InstallerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        restore_planted_dll_overrides();
        remove_install_dir();
        std::filesystem::create_directories(std::filesystem::path(to_wide(root / "bin")));
    }
    void TearDown() override { remove_install_dir(); }

    // The build under test, whose tools are stand-ins; the checked ffmpeg.exe
    // keeps it from fetching one.
    void prepare_build_under_test()
    {
        std::filesystem::copy_file(
            to_wide(program_under_test("frameloft_installer_under_test.exe")), to_wide(installer));
        std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
        std::filesystem::copy_file(to_wide(real_ffmpeg()), to_wide(installed("ffmpeg.exe")));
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

// Wine's processes run with an elevated token, and the stand-in's "net
// session" fails as it does for an administrator where the Server service is
// stopped. The installer relaunches itself once, its copy installs silently,
// and the first copy starts the daemon only with the desktop shell's token:
// without a desktop shell, it starts nothing.
TEST_F(
    InstallerProgramTest, AnUpdateWhoseElevationTestFailsInstallsThroughOneCopyAndStartsTheDaemonOnlyAsTheDesktopUser)
{
    const StandInTools tools;
    ScopedVariable net_fails(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    prepare_build_under_test();

    const UniqueHandle without_shell = start_program(installer, { "--update" });
    ASSERT_TRUE(wait_for_exit(without_shell));
    // Each start that the first copy made has its process once the copy has ended.
    EXPECT_FALSE(program_runs(installed("frameloft.exe")));
    EXPECT_FALSE(FindWindowW(L"#32770", L"Frameloft Setup - Installation Complete"));
    for (const char* program : { "frameloft.exe", "frameloft-video.exe", "frameloft-settings.exe", "uninstall.exe" })
        EXPECT_EQ(read_bytes(installed(program)), read_bytes(built_program(program))) << program;
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    EXPECT_TRUE(path_exists(app_data.file("settings.json")));
    const auto runs = tool_runs(log);
    // One elevation test, in the first copy.
    ASSERT_EQ(runs.size(), 8u) << ::testing::PrintToString(runs);
    EXPECT_EQ(runs[0], (ToolRun { "net", { "session" } }));
    EXPECT_EQ(runs[1], (ToolRun { "taskkill", { "/F", "/IM", "frameloft.exe" } }));
    EXPECT_EQ(runs[4],
        (ToolRun { "icacls",
            { std::string(INSTALL_DIR), "/setowner", std::string(ADMINISTRATORS_SID), "/T", "/C", "/L", "/Q" } }));
    EXPECT_EQ(runs[5], (ToolRun { "icacls", { std::string(INSTALL_DIR), "/reset", "/T", "/C", "/L", "/Q" } }));
    EXPECT_TRUE(read_bytes(installed("ffmpeg.exe")) == read_bytes(real_ffmpeg()));
    EXPECT_EQ(runs[6].tool, "powershell");
    EXPECT_EQ(runs[7].tool, "powershell");

    const PlayedShell shell;
    ASSERT_TRUE(shell);
    const UniqueHandle with_shell = start_program(installer, { "--update" });
    ASSERT_TRUE(wait_for_exit(with_shell));
    EXPECT_FALSE(program_runs(installed("frameloft-settings.exe")));
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    quit_daemon();
}

// The first copy starts the daemon, then shows the completion box, and starts
// the settings program once the box is closed; its elevated copy has
// installed and ended by then.
TEST_F(InstallerProgramTest, TheDaemonStartsBeforeTheCompletionBoxAndTheSettingsProgramOnlyOnceItIsClosed)
{
    const StandInTools tools;
    ScopedVariable net_fails(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    prepare_build_under_test();
    const PlayedShell shell;
    ASSERT_TRUE(shell);

    const UniqueHandle first = start_program(installer, {});
    const auto box = wait_for_message_box("Frameloft Setup - Installation Complete", 120s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, COMPLETION_MESSAGE);
    EXPECT_EQ(read_box_look(*box), (BoxLook { { IDOK }, BoxIcon::information }));
    DWORD box_process = 0;
    GetWindowThreadProcessId(box->window, &box_process);
    EXPECT_EQ(box_process, GetProcessId(first.get()));
    // Each start made before the box has its process by the time the box shows.
    EXPECT_TRUE(program_runs(installed("frameloft.exe")));
    EXPECT_FALSE(program_runs(installed("frameloft-settings.exe")));

    press_button(*box, IDOK);
    EXPECT_TRUE(wait_until([] { return settings_window() != nullptr; }, 60s));
    EXPECT_TRUE(wait_for_exit(first));
    close_settings_program();
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    quit_daemon();
}

// A program that kept the installer's current folder would hold it open.
TEST_F(InstallerProgramTest, TheInstalledProgramsStartInTheProgramFolderWithEitherRights)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    std::filesystem::copy_file(to_wide(tool_stand_in_program()), to_wide(installed("frameloft.exe")));
    const PlayedShell shell;
    ASSERT_TRUE(shell);

    for (const StartRights rights : { StartRights::own, StartRights::desktop_user })
        start_installed_program(installed("frameloft.exe"), { "--daemon" }, rights);

    ASSERT_TRUE(wait_until([&] { return stand_in_runs(log).size() == 2; }));
    for (const StandInRun& run : stand_in_runs(log)) {
        EXPECT_EQ(run.arguments, std::vector<std::string> { "--daemon" });
        EXPECT_EQ(run.current_folder, INSTALL_DIR);
    }
}

// DLLs planted under system DLLs' names beside the programs, with Wine told to
// prefer such a file to its own DLL for the program (its AppDefaults
// DllOverrides) wherever the program's search finds one first. A planted DLL
// that is loaded leaves its mark in the folder that the variable names.
struct PlantedDlls {
    const char* program;
    std::vector<std::string> dlls;
};
const PlantedDlls PLANTED[] = {
    { "frameloft_installer.exe", { "winhttp.dll" } },
    { "frameloft.exe", { "comctl32.dll", "bcrypt.dll", "winmm.dll" } },
    { "frameloft-settings.exe", { "comctl32.dll", "bcrypt.dll", "winmm.dll" } },
};

void plant(const std::string& folder, const std::vector<std::string>& dlls)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(folder)));
    for (const std::string& dll : dlls)
        std::filesystem::copy_file(to_wide(FRAMELOFT_PLANTED_DLL), to_wide(join_path(folder, dll)));
}

std::set<std::string> marks_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(to_wide(folder))))
        names.insert(to_utf8(entry.path().filename().wstring()));
    return names;
}

std::wstring dll_overrides_key(const PlantedDlls& planted)
{
    return L"Software\\Wine\\AppDefaults\\" + to_wide(planted.program) + L"\\DllOverrides";
}

// The override values' names: the DLLs' names without ".dll".
std::vector<std::wstring> dll_override_names(const PlantedDlls& planted)
{
    std::vector<std::wstring> names;
    for (const std::string& dll : planted.dlls)
        names.push_back(to_wide(dll.substr(0, dll.find('.'))));
    return names;
}

void restore_planted_dll_overrides()
{
    for (const PlantedDlls& planted : PLANTED)
        restore_values(dll_overrides_key(planted), dll_override_names(planted));
}

// The overrides of PLANTED, while the value lives; the values they replace
// wait in a backup (support/registry_backup.hpp) until then.
class PlantedDllOverrides {
public:
    PlantedDllOverrides() { failure_ = set(); }
    ~PlantedDllOverrides() { restore_planted_dll_overrides(); }
    PlantedDllOverrides(const PlantedDllOverrides&) = delete;
    PlantedDllOverrides& operator=(const PlantedDllOverrides&) = delete;

    // Why the overrides could not all be set, or "".
    const std::string& failure() const { return failure_; }

private:
    static std::string set()
    {
        static constexpr wchar_t native_first[] = L"native,builtin";
        for (const PlantedDlls& planted : PLANTED) {
            const std::wstring key = dll_overrides_key(planted);
            const std::vector<std::wstring> names = dll_override_names(planted);
            if (auto backed_up = back_up_values(key, names); !backed_up)
                return backed_up.error().text();
            for (const std::wstring& name : names)
                if (const LSTATUS status = RegSetKeyValueW(
                        HKEY_CURRENT_USER, key.c_str(), name.c_str(), REG_SZ, native_first, sizeof native_first);
                    status != ERROR_SUCCESS)
                    return system_error(static_cast<DWORD>(status))
                        .context("cannot override " + to_utf8(name) + " for " + planted.program)
                        .text();
        }
        return "";
    }

    std::string failure_;
};

// The products themselves with the system's tools: stand-ins beside the
// installer and the uninstaller and in their current folders are never run,
// and DLLs planted beside the installer, the daemon and the settings program
// are never loaded. Elevated from the outset, the installer starts the daemon
// and the settings program as the desktop shell's user: this test plays the
// shell.
TEST_F(InstallerProgramTest, InstallThenUninstallRunsOnlyTheSystemsToolsLoadsNoPlantedDllAndLeavesTheConfiguration)
{
    std::filesystem::copy_file(to_wide(built_program("frameloft_installer.exe")), to_wide(installer));
    const std::string current = root / "current";
    std::filesystem::create_directories(std::filesystem::path(to_wide(current)));
    for (const std::string& folder : { root / "bin", current }) {
        place_tool_stand_ins(folder);
        std::filesystem::copy_file(to_wide(tool_stand_in_program()), to_wide(join_path(folder, "powershell.exe")));
    }
    const PlayedShell shell;
    ASSERT_TRUE(shell);
    // An ffmpeg.exe on PATH keeps the daemon and the settings program from
    // fetching one: Wine's own WinHTTP looks up the DLLs it needs in the
    // program's folder as well, which Windows' does not.
    const std::string on_path = root / "on path";
    std::filesystem::create_directories(std::filesystem::path(to_wide(on_path)));
    write_bytes(join_path(on_path, "ffmpeg.exe"), "present");
    const ScopedVariable path(L"PATH", environment_variable(L"PATH").value_or(L"") + L";" + to_wide(on_path));
    const PlantedDllOverrides overrides;
    ASSERT_EQ(overrides.failure(), "");

    // A program that does not restrict its DLL search, under each program's
    // name and so under the same overrides, loads every planted DLL.
    for (const PlantedDlls& planted : PLANTED) {
        const std::string folder = root / ("unrestricted\\" + std::string(planted.program));
        plant(folder, planted.dlls);
        const std::string loader = join_path(folder, planted.program);
        std::filesystem::copy_file(to_wide(FRAMELOFT_DLL_LOADER), to_wide(loader));
        const std::string marks = folder + "\\marks";
        std::filesystem::create_directories(std::filesystem::path(to_wide(marks)));
        const ScopedVariable mark(L"FRAMELOFT_PLANTED_DLL_MARK", to_wide(marks));
        ASSERT_TRUE(wait_for_exit(start_program(loader, planted.dlls)));
        EXPECT_EQ(marks_in(marks), std::set<std::string>(planted.dlls.begin(), planted.dlls.end())) << planted.program;
    }

    const std::string marks = root / "planted DLLs loaded";
    std::filesystem::create_directories(std::filesystem::path(to_wide(marks)));
    const ScopedVariable mark(L"FRAMELOFT_PLANTED_DLL_MARK", to_wide(marks));
    for (const std::string& folder : { root / "bin", current })
        plant(folder, PLANTED[0].dlls);
    // The daemon and the settings program run in the program folder.
    plant(std::string(INSTALL_DIR), PLANTED[1].dlls);

    const UniqueHandle installation = start_program(installer, {}, current);
    // An installer that loaded a planted DLL fails at its first call into it.
    const auto complete = [] { return FindWindowW(L"#32770", L"Frameloft Setup - Installation Complete"); };
    ASSERT_TRUE(
        wait_until([&] { return complete() || !marks_in(marks).empty() || wait_for_exit(installation, 0ms); }, 240s));
    ASSERT_EQ(marks_in(marks), std::set<std::string> {});
    const auto box = wait_for_message_box("Frameloft Setup - Installation Complete");
    ASSERT_TRUE(box);
    press_button(*box, IDOK);
    ASSERT_TRUE(wait_until([] { return settings_window() != nullptr; }, 60s));
    close_settings_program();
    ASSERT_TRUE(wait_for_exit(installation));
    ASSERT_TRUE(wait_until(daemon_answers, 60s));
    EXPECT_EQ(marks_in(marks), std::set<std::string> {});
    EXPECT_TRUE(path_exists(installed("uninstall.exe")));

    // In the program folder, as its Start-menu shortcut starts it; waited for
    // with everything it starts, the folder's removal included.
    place_tool_stand_ins(std::string(INSTALL_DIR));
    std::filesystem::copy_file(to_wide(tool_stand_in_program()), to_wide(installed("powershell.exe")));
    const ProgramTree removal(installed("uninstall.exe"), {}, std::string(INSTALL_DIR));
    const auto confirmation = wait_for_message_box("Uninstall Frameloft");
    ASSERT_TRUE(confirmation);
    press_button(*confirmation, IDYES);
    const auto final_box = wait_for_message_box("Frameloft Uninstall");
    ASSERT_TRUE(final_box);
    press_button(*final_box, IDOK);
    ASSERT_TRUE(removal.wait_for_all());
    EXPECT_FALSE(query_daemon_version());
    EXPECT_FALSE(path_exists(installed("frameloft.exe")));
    EXPECT_EQ(stand_in_runs(log).size(), 0u);

    // The background interpreter that "start" runs gets the removal command as
    // it stands. Wine's start rewrites the quotes inside it (and Wine has no
    // timeout.exe), so the command is handed to that interpreter here directly.
    ASSERT_TRUE(start_command_line_detached(system_folder().value() + "\\cmd.exe",
        "cmd.exe /c \"cmd.exe /c timeout /t 2 /nobreak > NUL & rmdir /s /q \"C:\\Program Files\\frameloft\"\"", 0,
        root.path()));
    EXPECT_TRUE(wait_until([] { return !path_exists(std::string(INSTALL_DIR)); }, 60s));
    EXPECT_TRUE(path_exists(app_data.file("config.toml")));
    EXPECT_TRUE(path_exists(app_data.file("settings.json")));
}

} // namespace
} // namespace frameloft
