#include "installer.hpp"

#include "common/child_process.hpp"
#include "common/exception_error.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"
#include "config/config.hpp"
#include "config_dir/config_dir.hpp"
#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "fresh_file.hpp"
#include "install_ffmpeg.hpp"
#include "installer_texts.hpp"
#include "keep_only_named.hpp"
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

// Writes the file anew, so that it is the administrators' with the folder's
// inherited rights whoever owned the file that was there.
Result<void> write_program(const ProgramImage& image)
{
    Result<UniqueFile> file = create_fresh_file(join_path(INSTALL_DIR, image.file_name), 0);
    if (!file)
        return std::move(file).error();
    return write_all(file->get(), image.bytes);
}

Result<void> write_programs(const std::array<ProgramImage, 4>& programs)
{
    for (const ProgramImage& image : programs)
        if (Result<void> written = write_program(image); !written)
            return written;
    return {};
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

// Creates the program folder and takes it back from users before anything is
// written into it, removes everything in it but the program files and an
// ffmpeg.exe that the download would place there, and reads back that no one
// but the administrators can change the folder or what it keeps. True when
// ffmpeg.exe is kept.
Result<bool> prepare_program_folder(const std::array<ProgramImage, 4>& programs, const SecurityLookup& security_of)
{
    if (const auto failure = create_folder_with_parents(std::string(INSTALL_DIR)))
        return system_error(*failure);
    take_back_program_folder();
    // What a user left there while older versions let every user change the
    // folder would act for them in everyone's session: a DLL that ffmpeg.exe
    // loads from its own folder before the system's, a config.toml or
    // settings.json copied into a new user's configuration.
    std::vector<std::string_view> names { "ffmpeg.exe" };
    for (const ProgramImage& image : programs)
        names.push_back(image.file_name);
    if (Result<void> cleared = keep_only_named(std::string(INSTALL_DIR), names); !cleared)
        return std::move(cleared).error();
    Result<bool> ffmpeg_kept = keep_only_expected_ffmpeg(std::string(INSTALL_DIR));
    if (!ffmpeg_kept)
        return ffmpeg_kept;
    std::vector<std::string> kept;
    if (*ffmpeg_kept)
        kept.push_back(installed("ffmpeg.exe"));
    if (Result<void> rights = check_program_folder_rights(kept, security_of); !rights)
        return std::move(rights).error();
    return ffmpeg_kept;
}

// Stops the running programs, prepares the program folder, writes the
// program files, fetches ffmpeg.exe unless one is kept, writes the
// configuration templates, registers the uninstaller and the log-on start, and
// makes the shortcuts. Stops at a failure of the first three.
Result<void> install_steps(const InstallerEnvironment& environment)
{
    stop_running_programs();
    Sleep(STOP_SETTLE_MS);
    Result<bool> ffmpeg_kept = prepare_program_folder(environment.programs, environment.security_of);
    if (!ffmpeg_kept)
        return std::move(ffmpeg_kept).error();
    if (Result<void> written = write_programs(environment.programs); !written)
        return written;
    if (!*ffmpeg_kept)
        install_ffmpeg(std::string(INSTALL_DIR), environment.ffmpeg_url, environment.ffmpeg_timeout);
    write_configuration_templates();
    register_entries();
    replace_desktop_shortcuts();
    create_start_menu_shortcuts();
    return {};
}

void show_failure(const InstallerEnvironment& environment, const Error& error)
{
    environment.message_box("Frameloft Setup Error", "Installation failed:\n" + error.text(), MB_ICONERROR);
}

// False when the installation failed; the failure box has been shown then.
bool install(const InstallerEnvironment& environment)
{
    const Result<void> done = install_steps(environment);
    if (!done)
        show_failure(environment, done.error());
    return done.ok();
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
        // Whatever was done so far, nothing counts as installed, and the user
        // learns why unless the box itself is what throws.
        try {
            show_failure(environment, error_of_exception(std::current_exception(), "Not enough memory"));
        } catch (...) {
        }
        return NOT_INSTALLED_EXIT_CODE;
    }
}

} // namespace frameloft
