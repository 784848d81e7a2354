#include "installer.hpp"
#include "installer_texts.hpp"
#include "setup_fixture.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/scope_exit.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"
#include "config/config.hpp"
#include "ffmpeg/candidates.hpp"
#include "settings/settings_json.hpp"
#include "support/app_data.hpp"
#include "support/internet_settings.hpp"
#include "support/linux_command.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "test_service/test_service.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace frameloft {
namespace {

using namespace testing;

const std::string REAL_FFMPEG = real_ffmpeg();

struct BoxShown {
    std::string caption;
    std::string text;
    unsigned style;
};

ToolRun powershell(const std::string& script)
{
    return { "powershell", { "-NoProfile", "-NonInteractive", "-Command", script } };
}

// A read-back of rights by the installer, with the tool runs made and whether
// the last program file was written by then.
struct ReadBack {
    std::string path;
    size_t tool_runs_before;
    bool programs_written;
    bool operator==(const ReadBack&) const = default;
};

void PrintTo(const ReadBack& read, std::ostream* out)
{
    *out << read.path << " after " << read.tool_runs_before << " tool runs, programs "
         << (read.programs_written ? "written" : "not written");
}

// Runs the installer in this process. The tools it starts are stand-ins in a
// tool folder of its own; the elevated copy and the program starts are
// recorded in the order they happen, together with the boxes.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_install_dir();
        for (const char* folder : { "profile\\Desktop", "public", "programdata" })
            std::filesystem::create_directories(std::filesystem::path(to_wide(root / folder)));
        testing::use_direct_connections();
        auto started = test_service::TestService::start({ .ffmpeg_file = REAL_FFMPEG });
        ASSERT_TRUE(started) << started.error().text();
        service = std::move(*started);
        stand_in = read_bytes(tool_stand_in_program());
    }
    void TearDown() override { remove_install_dir(); }

    InstallerEnvironment environment()
    {
        return { { { { "frameloft.exe", stand_in }, { "frameloft-video.exe", "video program" },
                     { "frameloft-settings.exe", stand_in }, { "uninstall.exe", "uninstaller" } } },
            service->base_url() + "/downloads/ffmpeg.exe", std::chrono::seconds(60),
            [this](std::string_view caption, std::string_view text, unsigned style) {
                boxes.push_back({ std::string(caption), std::string(text), style });
                events.push_back("box " + std::string(caption));
                return IDOK;
            },
            [this](const std::string& parameters) {
                events.push_back("elevated copy [" + parameters + "]");
                return elevated_copy_answer;
            },
            [this](const std::string& program, const std::vector<std::string>& arguments, StartRights rights) {
                std::string event = (rights == StartRights::own ? "own start " : "desktop user start ") + program;
                for (const std::string& argument : arguments)
                    event += " " + argument;
                events.push_back(event);
                tool_runs_before_start.push_back(tool_runs(log).size());
            },
            [this] { return token_elevated; },
            [this](const std::string& path) {
                read_back.push_back({ path, tool_runs(log).size(), path_exists(installed("uninstall.exe")) });
                return security_of ? security_of(path) : read_named_security(path);
            } };
    }

    static std::string start(const char* rights, const std::string& program, const char* arguments = "")
    {
        return std::string(rights) + " start " + installed(program) + arguments;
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

    StandInTools tools;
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
    std::vector<std::string> events;
    std::vector<size_t> tool_runs_before_start;
    std::optional<uint32_t> elevated_copy_answer = INSTALLED_EXIT_CODE;
    bool token_elevated = true;
    // What the installer read back; the rights it read: the system's, unless
    // a test makes them up.
    std::vector<ReadBack> read_back;
    SecurityLookup security_of;
};

// The icacls runs that take the program folder back, in their order.
const ToolRun TAKE_BACK[] = {
    { "icacls", { std::string(INSTALL_DIR), "/setowner", std::string(ADMINISTRATORS_SID), "/T", "/C", "/L", "/Q" } },
    { "icacls", { std::string(INSTALL_DIR), "/reset", "/T", "/C", "/L", "/Q" } },
};

// A security descriptor written in SDDL.
UniqueLocal descriptor_from(const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR made = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &made, nullptr);
    return UniqueLocal(made);
}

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
        { "taskkill", { "/F", "/IM", "frameloft-settings.exe" } }, TAKE_BACK[0], TAKE_BACK[1],
        powershell(uninstall_entry_script(INSTALL_DIR)), powershell(run_entry_script(installed("frameloft.exe"))) };
    for (const ToolRun& run : shortcut_runs(root / "profile\\Desktop", false))
        expected.push_back(run);
    for (const ToolRun& run : shortcut_runs(start_menu, true))
        expected.push_back(run);
    EXPECT_EQ(tool_runs(log), expected);
    // Elevated from the outset: the programs start last, as the desktop's user,
    // the settings program only once the completion box is closed.
    EXPECT_EQ(events,
        (std::vector<std::string> { start("desktop user", "frameloft.exe", " --daemon"),
            "box Frameloft Setup - Installation Complete", start("desktop user", "frameloft-settings.exe") }));
    EXPECT_EQ(tool_runs_before_start, (std::vector<size_t>(2, expected.size())));
    // The folder is read back once it has been taken back, before any program
    // file is written; the rights that the system gives it pass.
    EXPECT_EQ(read_back, (std::vector<ReadBack> { { std::string(INSTALL_DIR), 6, false } }));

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
    EXPECT_EQ(events, (std::vector<std::string>(2, start("desktop user", "frameloft.exe", " --daemon"))));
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
    EXPECT_EQ(events, (std::vector<std::string>(2, start("desktop user", "frameloft.exe", " --daemon"))));
}

// An ffmpeg.exe in the program folder stays only when it is the file that the
// download would place there; anything else of that name goes, and the
// download's file takes its place, or none when the download fails.
TEST_F(InstallerTest, AnFfmpegFoundInTheProgramFolderIsKeptOnlyWhenItIsTheCheckedOne)
{
    struct Case {
        const char* what;
        std::string found; // its bytes; empty for a folder of that name
        bool download_fails;
        bool fetched;
        std::string left; // ffmpeg.exe's bytes afterwards; empty for none
    };
    const std::string real = read_bytes(REAL_FFMPEG);
    const Case cases[] = {
        { "the checked file", real, false, false, real },
        { "another file", "the user's own", false, true, real },
        { "another file, download fails", "the user's own", true, true, "" },
        { "the checked file with a byte more, download fails", real + "x", true, true, "" },
        { "a folder, download fails", "", true, true, "" },
    };
    // No shortcuts to make, so that each installation is quick.
    std::filesystem::remove_all(std::filesystem::path(to_wide(root / "profile\\Desktop")));
    const ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    for (const Case& c : cases) {
        remove_install_dir();
        service->clear_requests();
        service->clear_scripts();
        if (c.download_fails)
            service->script("/downloads/ffmpeg.exe", { .status = 404, .body = "gone" });
        std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
        if (c.found.empty())
            std::filesystem::create_directories(std::filesystem::path(to_wide(installed("ffmpeg.exe"))));
        else
            write_bytes(installed("ffmpeg.exe"), c.found);
        read_back.clear();

        run_installer({ "--update" }, environment());

        EXPECT_EQ(service->requests().size(), c.fetched ? 1u : 0u) << c.what;
        EXPECT_EQ(is_regular_file(installed("ffmpeg.exe")), !c.left.empty()) << c.what;
        EXPECT_TRUE(c.left.empty() || read_bytes(installed("ffmpeg.exe")) == c.left) << c.what;
        EXPECT_EQ(read_bytes(installed("uninstall.exe")), "uninstaller") << c.what;
        // A kept file is read back with the folder.
        std::vector<std::string> read;
        for (const ReadBack& entry : read_back)
            read.push_back(entry.path);
        std::vector<std::string> expected { std::string(INSTALL_DIR) };
        if (!c.fetched)
            expected.push_back(installed("ffmpeg.exe"));
        EXPECT_EQ(read, expected) << c.what;
    }
}

// Files that a user made in the program folder when older versions let every
// user change it: each file the installer writes there is made anew, so that
// neither a hard link to the user's file elsewhere nor rights that let
// everyone write it survive.
TEST_F(InstallerTest, EveryFileWrittenIsMadeAnewWhateverWasThere)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    const std::string elsewhere = root / "the user's program";
    write_bytes(elsewhere, "the user's own");
    ASSERT_TRUE(
        CreateHardLinkW(to_wide(installed("frameloft-video.exe")).c_str(), to_wide(elsewhere).c_str(), nullptr));
    const std::string temporary_elsewhere = root / "the user's download";
    write_bytes(temporary_elsewhere, "the user's own");
    ASSERT_TRUE(
        CreateHardLinkW(to_wide(installed("ffmpeg.exe.tmp")).c_str(), to_wide(temporary_elsewhere).c_str(), nullptr));
    // Rights that let everyone change the file (Wine keeps them as its mode).
    write_bytes(installed("uninstall.exe"), "the user's own");
    const UniqueLocal everyone_writes = descriptor_from(L"D:P(A;;FA;;;WD)");
    ASSERT_TRUE(SetFileSecurityW(
        to_wide(installed("uninstall.exe")).c_str(), DACL_SECURITY_INFORMATION, everyone_writes.get()));
    ASSERT_FALSE(only_trusted_can_change(read_named_security(installed("uninstall.exe")).get(), Guarded::File));

    run_installer({ "--update" }, environment());

    EXPECT_EQ(read_bytes(installed("frameloft-video.exe")), "video program");
    EXPECT_EQ(read_bytes(elsewhere), "the user's own");
    EXPECT_TRUE(read_bytes(installed("ffmpeg.exe")) == read_bytes(REAL_FFMPEG));
    EXPECT_TRUE(read_bytes(temporary_elsewhere) == "the user's own");
    EXPECT_EQ(read_bytes(installed("uninstall.exe")), "uninstaller");
    for (const char* program :
        { "frameloft.exe", "frameloft-video.exe", "frameloft-settings.exe", "uninstall.exe", "ffmpeg.exe" })
        EXPECT_TRUE(only_trusted_can_change(read_named_security(installed(program)).get(), Guarded::File)) << program;
}

// The names in the program folder, sorted.
std::vector<std::string> program_folder_names()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(to_wide(INSTALL_DIR))))
        names.push_back(to_utf8(entry.path().filename().wstring()));
    std::ranges::sort(names);
    return names;
}

// What a user left in the program folder while older versions let every user
// change it: an update removes it all, whatever it is, and keeps only the
// program files and ffmpeg.exe, however its name is written.
TEST_F(InstallerTest, AnUpdateRemovesEverythingElseFromTheProgramFolder)
{
    struct Planted {
        std::string path; // in the program folder; a folder when it ends with "\\"
        DWORD attributes;
    };
    const Planted planted[] = {
        { "VERSION.dll", 0 },
        { "config.toml", 0 },
        { "settings.json", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM },
        { "old\\bin\\bcrypt.dll", 0 },
        { "empty\\", 0 },
        { "CRYPT32.dll", FILE_ATTRIBUTE_READONLY },
        { "kept by hand\\WINMM.dll", FILE_ATTRIBUTE_READONLY },
    };
    // No shortcuts to make, so that the installation is quick.
    std::filesystem::remove_all(std::filesystem::path(to_wide(root / "profile\\Desktop")));
    const ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    // A read-only file that stays would keep the program folder from being
    // removed after the test.
    const ScopeExit writable([&] {
        for (const Planted& entry : planted)
            SetFileAttributesW(to_wide(installed(entry.path)).c_str(), FILE_ATTRIBUTE_NORMAL);
    });
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    std::filesystem::copy_file(to_wide(REAL_FFMPEG), to_wide(installed("FFMPEG.EXE")));
    for (const Planted& entry : planted) {
        const std::string path = installed(entry.path);
        if (entry.path.ends_with('\\'))
            make_folder(path);
        else
            make_file(path, "the user's own");
        if (entry.attributes) {
            ASSERT_TRUE(SetFileAttributesW(to_wide(path).c_str(), entry.attributes)) << entry.path;
            ASSERT_EQ(GetFileAttributesW(to_wide(path).c_str()) & entry.attributes, entry.attributes) << entry.path;
        }
    }

    run_installer({ "--update" }, environment());

    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(program_folder_names(),
        (std::vector<std::string> {
            "FFMPEG.EXE", "frameloft-settings.exe", "frameloft-video.exe", "frameloft.exe", "uninstall.exe" }));
    EXPECT_TRUE(service->requests().empty()) << "the checked ffmpeg.exe is kept";
    EXPECT_EQ(events, (std::vector<std::string> { start("desktop user", "frameloft.exe", " --daemon") }));
}

const std::string NOT_REMOVED
    = "Installation failed:\nA file or folder left in the program folder could not be removed: ";

// An entry that cannot be removed fails the installation, named with the
// system's reason, before any program file is written; nothing is started.
TEST_F(InstallerTest, AnEntryThatCannotBeRemovedFailsTheInstallation)
{
    make_file(installed("old\\held.dll"), "the user's own");
    const UniqueFile held(CreateFileW(to_wide(installed("old\\held.dll")).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    run_installer({ "--update" }, environment());

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text, NOT_REMOVED + installed("old\\held.dll") + ": " + system_error(ERROR_SHARING_VIOLATION).text());
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(events, (std::vector<std::string> { "box Frameloft Setup Error" }));
    EXPECT_FALSE(path_exists(installed("frameloft.exe")));
}

// The Linux path that Wine gives a Windows path whose folder exists; none
// outside Wine.
std::optional<std::string> linux_path_of(const std::string& path)
{
    using Mapping = char*(CDECL*)(const wchar_t*);
    const auto mapping = reinterpret_cast<Mapping>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* mapped = mapping ? mapping(to_wide(path).c_str()) : nullptr;
    if (!mapped)
        return std::nullopt;
    std::string linux_path(mapped);
    HeapFree(GetProcessHeap(), 0, mapped);
    return linux_path;
}

// A link to a folder elsewhere is never followed: the folder that it leads to
// and what that holds stay. Wine shows a Linux link to a folder as a reparse
// point but removes it only through the folder it leads to (measured under
// Wine 8: RemoveDirectoryW answers "The directory is not empty" while that
// folder holds anything, and removes that folder, not the link, when it is
// empty), so here the installation fails, naming the link; Windows removes
// the link itself.
TEST_F(InstallerTest, ALinkInTheProgramFolderIsNeverFollowed)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
    const std::string link = installed("linked");
    const std::optional<std::string> link_on_linux = linux_path_of(link);
    if (!link_on_linux)
        GTEST_SKIP() << "the link is made through Linux, which only Wine shows";
    const testing::LinuxFolder elsewhere;
    make_file(elsewhere.windows_path("the user's folder\\VERSION.dll"), "the user's own");
    const auto made = testing::run_linux({ "ln", "-s", elsewhere.unix_path("the user's folder"), *link_on_linux });
    ASSERT_TRUE(made && made->exit_code == 0) << (made ? made->output : "ln did not run");
    // Removing the program folder would otherwise go on through the link.
    const ScopeExit unlink([&] { (void)testing::run_linux({ "rm", "-f", *link_on_linux }); });
    ASSERT_TRUE(GetFileAttributesW(to_wide(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    run_installer({ "--update" }, environment());

    EXPECT_EQ(read_bytes(elsewhere.windows_path("the user's folder\\VERSION.dll")), "the user's own");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, NOT_REMOVED + link + ": " + system_error(ERROR_DIR_NOT_EMPTY).text());
    EXPECT_EQ(events, (std::vector<std::string> { "box Frameloft Setup Error" }));
}

// The read-back finds rights that let others change the folder or a kept
// file, or cannot read them: the installation fails before anything is
// written, and nothing is started.
TEST_F(InstallerTest, RightsThatDoNotPassTheReadBackFailTheInstallation)
{
    struct Case {
        const char* what;
        std::string failing;
        const wchar_t* sddl; // none: the rights cannot be read
    };
    const std::string failing_text
        = "Installation failed:\nUsers other than the administrators can still change the program folder: ";
    const Case cases[] = {
        { "users may add to the folder", std::string(INSTALL_DIR), L"O:BAD:(A;;0x1301bf;;;BU)" },
        { "a user owns the kept ffmpeg.exe", installed("ffmpeg.exe"), L"O:S-1-5-21-1-2-3-1001D:(A;;0x1200a9;;;WD)" },
        { "the folder's rights cannot be read", std::string(INSTALL_DIR), nullptr },
    };
    const ScopedVariable net(L"FRAMELOFT_STAND_IN_EXIT_NET", L"0");
    for (const Case& c : cases) {
        remove_install_dir();
        std::filesystem::create_directories(std::filesystem::path(to_wide(INSTALL_DIR)));
        if (c.failing == installed("ffmpeg.exe"))
            std::filesystem::copy_file(to_wide(REAL_FFMPEG), to_wide(installed("ffmpeg.exe")));
        boxes.clear();
        events.clear();
        security_of = [&](const std::string& path) {
            if (path != c.failing)
                return read_named_security(path);
            return c.sddl ? descriptor_from(c.sddl) : UniqueLocal();
        };

        EXPECT_EQ(run_installer({ "setup.exe", "--elevated-copy" }, environment()), NOT_INSTALLED_EXIT_CODE) << c.what;
        EXPECT_EQ(run_installer({ "setup.exe" }, environment()), 0) << c.what;

        EXPECT_EQ(events, (std::vector<std::string>(2, "box Frameloft Setup Error"))) << c.what;
        ASSERT_EQ(boxes.size(), 2u) << c.what;
        EXPECT_EQ(boxes[0].text, failing_text + c.failing) << c.what;
        EXPECT_EQ(boxes[0].style, static_cast<unsigned>(MB_ICONERROR)) << c.what;
        EXPECT_FALSE(path_exists(installed("frameloft.exe"))) << c.what;
    }
}

TEST_F(InstallerTest, WithoutProgramDataOrADesktopNoShortcutIsMade)
{
    std::filesystem::remove_all(std::filesystem::path(to_wide(root / "profile\\Desktop")));
    ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    run_installer({ "--update" }, environment());
    const auto logged = tool_runs(log);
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
    std::vector<ToolRun> logged = tool_runs(log);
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
    // The folder was taken back before the writes began.
    const auto logged = tool_runs(log);
    ASSERT_EQ(logged.size(), 6u) << ::testing::PrintToString(logged);
    EXPECT_EQ(std::vector<ToolRun>(logged.begin() + 4, logged.end()),
        std::vector<ToolRun>(std::begin(TAKE_BACK), std::end(TAKE_BACK)));
    EXPECT_EQ(events, (std::vector<std::string> { "box Frameloft Setup Error" }));
}

// A file where the program folder belongs: the box gives the system's text for
// "already exists" with its Windows code, and an elevated copy tells its first
// copy that nothing was installed.
TEST_F(InstallerTest, AFileInThePlaceOfTheProgramFolderGivesTheAlreadyExistsText)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(parent_folder(INSTALL_DIR))));
    write_bytes(std::string(INSTALL_DIR), "in the way");

    EXPECT_EQ(run_installer({ "frameloft_installer.exe", "--elevated-copy" }, environment()), NOT_INSTALLED_EXIT_CODE);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Installation failed:\n" + system_error(ERROR_ALREADY_EXISTS).text());
    EXPECT_TRUE(boxes[0].text.ends_with(" (os error 183)")) << boxes[0].text;
    EXPECT_EQ(events, (std::vector<std::string> { "box Frameloft Setup Error" }));
}

// Who installs, who starts the daemon and the settings program, with whose
// rights, and where the completion box shows, for each way the installer can
// be started: the rights follow the process token, whatever "net session"
// says, and the box always comes after the daemon's start and before the
// settings program's.
TEST_F(InstallerTest, TheProgramsStartWithTheRightsOfTheUserWhoRanTheInstaller)
{
    const std::string complete = "box Frameloft Setup - Installation Complete";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const wchar_t* net_exit_code;
        bool token_elevated;
        std::optional<uint32_t> copy_answer;
        bool installs;
        int exit_code;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "not elevated", { "setup.exe" }, L"2", false, INSTALLED_EXIT_CODE, false, 0,
            { "elevated copy []", start("own", "frameloft.exe", " --daemon"), complete,
                start("own", "frameloft-settings.exe") } },
        { "not elevated, update", { "setup.exe", "--update" }, L"2", false, INSTALLED_EXIT_CODE, false, 0,
            { "elevated copy [--silent-update]", start("own", "frameloft.exe", " --daemon") } },
        { "not elevated, prompt refused", { "setup.exe" }, L"2", false, std::nullopt, false, 0,
            { "elevated copy []" } },
        { "not elevated, copy failed", { "setup.exe" }, L"2", false, NOT_INSTALLED_EXIT_CODE, false, 0,
            { "elevated copy []" } },
        { "not elevated, copy crashed", { "setup.exe" }, L"2", false, 0xC0000005, false, 0, { "elevated copy []" } },
        { "elevated, but net session fails", { "setup.exe" }, L"2", true, INSTALLED_EXIT_CODE, false, 0,
            { "elevated copy []", start("desktop user", "frameloft.exe", " --daemon"), complete,
                start("desktop user", "frameloft-settings.exe") } },
        { "elevated copy", { "setup.exe", "--elevated-copy" }, L"2", true, std::nullopt, true, INSTALLED_EXIT_CODE,
            {} },
        { "elevated copy, silent", { "setup.exe", "--silent-update", "--elevated-copy" }, L"2", true, std::nullopt,
            true, INSTALLED_EXIT_CODE, {} },
        { "elevated from the outset", { "setup.exe" }, L"0", true, std::nullopt, true, 0,
            { start("desktop user", "frameloft.exe", " --daemon"), complete,
                start("desktop user", "frameloft-settings.exe") } },
        { "elevated from the outset, update", { "setup.exe", "--update" }, L"0", true, std::nullopt, true, 0,
            { start("desktop user", "frameloft.exe", " --daemon") } },
        { "net session passes, token not elevated", { "setup.exe" }, L"0", false, std::nullopt, true, 0,
            { start("own", "frameloft.exe", " --daemon"), complete, start("own", "frameloft-settings.exe") } },
    };
    // No shortcuts to make and no ffmpeg.exe to fetch, so that each
    // installation is quick.
    std::filesystem::remove_all(std::filesystem::path(to_wide(root / "profile\\Desktop")));
    const ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    service->script("/downloads/ffmpeg.exe", { .status = 404, .body = "gone" });
    for (const Case& c : cases) {
        remove_install_dir();
        events.clear();
        const ScopedVariable net(L"FRAMELOFT_STAND_IN_EXIT_NET", c.net_exit_code);
        token_elevated = c.token_elevated;
        elevated_copy_answer = c.copy_answer;

        EXPECT_EQ(run_installer(c.arguments, environment()), c.exit_code) << c.what;
        EXPECT_EQ(path_exists(installed("uninstall.exe")), c.installs) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
    }
}

// Something thrown in the elevated copy ends it as a failure does: its
// failure box shows what was thrown (unless the box is what throws), the first
// copy starts nothing, and the installer that the user started still ends
// with 0.
TEST_F(InstallerTest, AnElevatedCopyThatThrowsDoesNotCountAsInstalled)
{
    struct Case {
        const char* what;
        bool folder_in_the_way;
        std::function<void(InstallerEnvironment&)> make_throw;
        std::vector<std::string> box_texts;
    };
    const Case cases[] = {
        { "its failure box throws", true,
            [](InstallerEnvironment& copy) {
                copy.message_box
                    = [](std::string_view, std::string_view, unsigned) -> int { throw std::runtime_error("no box"); };
            },
            {} },
        { "its read-back runs out of memory", false,
            [](InstallerEnvironment& copy) {
                copy.security_of = [](const std::string&) -> UniqueLocal { throw std::bad_alloc(); };
            },
            { "Installation failed:\nNot enough memory" } },
    };
    const ScopedVariable net(L"FRAMELOFT_STAND_IN_EXIT_NET", L"2");
    token_elevated = false;
    for (const Case& c : cases) {
        remove_install_dir();
        if (c.folder_in_the_way) {
            std::filesystem::create_directories(std::filesystem::path(to_wide(parent_folder(INSTALL_DIR))));
            write_bytes(std::string(INSTALL_DIR), "in the way");
        }
        boxes.clear();
        InstallerEnvironment copy = environment();
        c.make_throw(copy);
        std::optional<uint32_t> copy_exit_code;
        InstallerEnvironment first = environment();
        first.run_elevated_copy = [&](const std::string&) {
            copy_exit_code = run_installer({ "setup.exe", "--elevated-copy" }, copy);
            return copy_exit_code;
        };

        EXPECT_EQ(run_installer({ "setup.exe" }, first), 0) << c.what;
        EXPECT_EQ(copy_exit_code, NOT_INSTALLED_EXIT_CODE) << c.what;
        std::vector<std::string> texts;
        for (const BoxShown& box : boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.box_texts) << c.what;
        EXPECT_FALSE(path_exists(installed("frameloft.exe"))) << c.what;
    }
    EXPECT_TRUE(std::ranges::none_of(events, [](const std::string& event) {
        return event.find("start") != std::string::npos;
    })) << ::testing::PrintToString(events);
}

// Something thrown after the program files are written shows the failure box
// with its text, as a failed write does.
TEST_F(InstallerTest, SomethingThrownAfterTheWritesShowsTheFailureBoxWithItsText)
{
    const ScopedVariable net(L"FRAMELOFT_STAND_IN_EXIT_NET", L"0");
    // Quick: no shortcuts to make, no ffmpeg.exe to fetch.
    std::filesystem::remove_all(std::filesystem::path(to_wide(root / "profile\\Desktop")));
    const ScopedVariable no_program_data(L"ProgramData", std::nullopt);
    service->script("/downloads/ffmpeg.exe", { .status = 404, .body = "gone" });
    InstallerEnvironment throwing = environment();
    throwing.start_program = [this](const std::string&, const std::vector<std::string>&, StartRights) {
        events.push_back("start");
        throw std::runtime_error("no start");
    };

    EXPECT_EQ(run_installer({ "setup.exe" }, throwing), 0);

    EXPECT_EQ(events, (std::vector<std::string> { "start", "box Frameloft Setup Error" }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Installation failed:\nno start");
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(MB_ICONERROR));
}

} // namespace
} // namespace frameloft
