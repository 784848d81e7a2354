#include "installer.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"
#include "config/config.hpp"
#include "config_dir/config_dir.hpp"
#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "install_ffmpeg.hpp"
#include "installer_texts.hpp"
#include "powershell/desktop_dirs.hpp"
#include "powershell/run_powershell.hpp"
#include "settings/settings_json.hpp"
#include "setup/desktop_user.hpp"
#include "setup/elevation.hpp"
#include "setup/setup_steps.hpp"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace frameloft {
namespace {

constexpr DWORD STOP_SETTLE_MS = 500;

// Creates or truncates the file and writes all of it; the error code on failure.
std::optional<DWORD> write_program(const ProgramImage& image)
{
    const std::wstring path = to_wide(join_path(INSTALL_DIR, image.file_name));
    const UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return GetLastError();
    std::string_view rest = image.bytes;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!WriteFile(file.get(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
            return GetLastError();
        rest.remove_prefix(written);
    }
    return std::nullopt;
}

std::optional<DWORD> write_programs(const std::array<ProgramImage, 4>& programs)
{
    if (const auto failure = create_folder_with_parents(std::string(INSTALL_DIR)))
        return failure;
    for (const ProgramImage& image : programs)
        if (const auto failure = write_program(image))
            return failure;
    return std::nullopt;
}

void write_if_missing(const std::string& path, std::string_view text)
{
    if (!path_exists(path))
        (void)write_file_atomic(path, text);
}

// Templates only where the user has no configuration yet; no copy-over from
// beside the installer.
void write_configuration_templates()
{
    const std::string folder = config_dir();
    write_if_missing(join_path(folder, "config.toml"), config_template(DEFAULT_API_ENDPOINT));
    write_if_missing(join_path(folder, "settings.json"), format_settings(AppSettings {}));
}

void create_shortcut(const std::string& target, const std::string& shortcut, std::string_view description)
{
    run_powershell(shortcut_script(shortcut, target, description));
}

std::string installed(std::string_view program)
{
    return join_path(INSTALL_DIR, program);
}

void create_program_shortcuts(const std::string& folder)
{
    for (const ProgramShortcut& shortcut : PROGRAM_SHORTCUTS)
        create_shortcut(installed(shortcut.program), join_path(folder, shortcut.file_name), shortcut.description);
}

void replace_desktop_shortcuts()
{
    std::vector<std::string> folders;
    for (const std::filesystem::path& folder : desktop_dirs())
        folders.push_back(to_utf8(folder.wstring()));
    for (const std::string& folder : folders)
        for (const ProgramShortcut& shortcut : PROGRAM_SHORTCUTS)
            if (const std::string path = join_path(folder, shortcut.file_name); path_exists(path))
                DeleteFileW(to_wide(path).c_str());
    if (!folders.empty())
        create_program_shortcuts(folders.front());
}

void create_start_menu_shortcuts()
{
    const auto folder = start_menu_dir();
    if (!folder)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(to_wide(*folder)), ignored);
    create_program_shortcuts(*folder);
    create_shortcut(
        installed("uninstall.exe"), join_path(*folder, UNINSTALL_SHORTCUT_FILE), UNINSTALL_SHORTCUT_DESCRIPTION);
}

// Over an installation whose folder let users change it (as older versions
// made it), only the rights it inherits stay: users may read and run what is
// there, but only administrators may replace the programs that every user's
// log-on starts, or put an ffmpeg.exe beside them. A file that a user made
// there meanwhile (a program replaced, an ffmpeg.exe put beside them) would
// stay that user's, and its owner may always change its rights again: the
// administrators take every file over first. Before the download, which users
// could otherwise replace between its check and its rename.
void reset_program_folder_rights()
{
    (void)run_tool_hidden(
        "icacls.exe", { std::string(INSTALL_DIR), "/setowner", std::string(ADMINISTRATORS_SID), "/T", "/C", "/Q" });
    (void)run_tool_hidden("icacls.exe", { std::string(INSTALL_DIR), "/reset", "/T", "/Q" });
}

void register_entries()
{
    run_powershell(uninstall_entry_script(INSTALL_DIR));
    run_powershell(run_entry_script(installed("frameloft.exe")));
}

} // namespace

bool is_silent_mode(const std::vector<std::string>& arguments)
{
    return std::ranges::any_of(
        arguments, [](const std::string& argument) { return argument == "--update" || argument == "--silent-update"; });
}

std::optional<uint32_t> run_elevated_copy_and_wait(const std::string& parameters)
{
    const UniqueHandle copy = relaunch_elevated(parameters);
    DWORD code = 0;
    if (!copy || WaitForSingleObject(copy.get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(copy.get(), &code))
        return std::nullopt;
    return code;
}

void start_installed_program(const std::string& program, const std::vector<std::string>& arguments, StartRights rights)
{
    // A program that kept the installer's current folder (a USB stick, the
    // download folder) would hold it open for its whole life.
    const std::string folder = parent_folder(program);
    if (rights == StartRights::own)
        (void)start_detached(program, arguments, 0, folder);
    else
        (void)start_as_desktop_user(program, arguments, folder);
}

InstallerRole installer_role(const std::vector<std::string>& arguments)
{
    if (is_elevated_copy(arguments))
        return InstallerRole::elevated_copy;
    return is_elevated() ? InstallerRole::started_elevated : InstallerRole::first_copy;
}

namespace {

// Stops the running programs, writes the program files, takes back from users
// any right to change them, fetches ffmpeg.exe, writes the configuration
// templates, registers the uninstaller and the log-on start, and makes the
// shortcuts. False when the program files could not be written; the failure
// box has been shown then.
bool install(const InstallerEnvironment& environment)
{
    stop_running_programs();
    Sleep(STOP_SETTLE_MS);
    if (const auto failure = write_programs(environment.programs)) {
        environment.message_box(
            "Frameloft Setup Error", "Installation failed:\n" + system_error(*failure).text(), MB_ICONERROR);
        return false;
    }
    reset_program_folder_rights();
    if (!path_exists(installed("ffmpeg.exe")))
        install_ffmpeg(std::string(INSTALL_DIR), environment.ffmpeg_url, environment.ffmpeg_timeout);
    write_configuration_templates();
    register_entries();
    replace_desktop_shortcuts();
    create_start_menu_shortcuts();
    return true;
}

// The daemon, and unless silent the completion box and, once it is closed,
// the settings program; with the user's own rights only from a process whose
// token is not elevated.
void start_programs(const InstallerEnvironment& environment, bool silent)
{
    const StartRights rights = environment.token_is_elevated() ? StartRights::desktop_user : StartRights::own;
    environment.start_program(installed("frameloft.exe"), { "--daemon" }, rights);
    if (silent)
        return;
    environment.message_box("Frameloft Setup - Installation Complete", COMPLETION_MESSAGE, MB_ICONINFORMATION);
    environment.start_program(installed("frameloft-settings.exe"), {}, rights);
}

int run_role(const std::vector<std::string>& arguments, const InstallerEnvironment& environment)
{
    const bool silent = is_silent_mode(arguments);
    switch (installer_role(arguments)) {
    case InstallerRole::first_copy:
        if (environment.run_elevated_copy(silent ? "--silent-update" : "") == INSTALLED_EXIT_CODE)
            start_programs(environment, silent);
        return 0;
    case InstallerRole::elevated_copy:
        return install(environment) ? INSTALLED_EXIT_CODE : NOT_INSTALLED_EXIT_CODE;
    case InstallerRole::started_elevated:
        if (install(environment))
            start_programs(environment, silent);
        return 0;
    }
    return 0;
}

} // namespace

int run_installer(const std::vector<std::string>& arguments, const InstallerEnvironment& environment)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    try {
        return run_role(arguments, environment);
    } catch (...) {
        // Whatever was done so far, nothing counts as installed.
        return NOT_INSTALLED_EXIT_CODE;
    }
}

} // namespace frameloft
