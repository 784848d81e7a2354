#include "uninstaller.hpp"

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ffmpeg/candidates.hpp"
#include "powershell/desktop_dirs.hpp"
#include "powershell/run_powershell.hpp"
#include "setup/elevation.hpp"
#include "setup/setup_steps.hpp"

#include <windows.h>

#include <filesystem>

namespace frameloft {
namespace {

// %USERPROFILE%\Desktop and %PUBLIC%\Desktop; the OneDrive desktop is left alone.
std::vector<std::string> searched_desktops()
{
    std::vector<std::string> folders;
    for (const wchar_t* variable : { L"USERPROFILE", L"PUBLIC" }) {
        const auto value = environment_variable(variable);
        if (value && is_valid_utf16(*value))
            folders.push_back(join_path(to_utf8(*value), "Desktop"));
    }
    return folders;
}

void delete_if_present(const std::string& path)
{
    if (path_exists(path))
        DeleteFileW(to_wide(path).c_str());
}

void remove_start_menu_folder()
{
    const auto folder = start_menu_dir();
    if (!folder || !path_exists(*folder))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(*folder)), ignored);
}

void remove_desktop_shortcuts()
{
    for (const std::string& folder : searched_desktops())
        for (const ProgramShortcut& shortcut : PROGRAM_SHORTCUTS)
            delete_if_present(join_path(folder, shortcut.file_name));
}

void remove_program_files()
{
    for (const std::string_view name : REMOVED_PROGRAM_FILES)
        delete_if_present(join_path(INSTALL_DIR, name));
}

// The outer interpreter's "start" runs a second one in the background (the
// empty argument is its window title), which outlives this program and runs
// the removal command. cmd takes what follows "/c" as it stands, stripping one
// pair of enclosing quotes: the command is enclosed in quotes that are not
// escaped, so that neither its "&" and ">" nor its own quotes act in the outer
// interpreter. Both run in the tool folder, outside the program folder: a
// folder that is some process's current folder cannot be removed, and the
// Start-menu shortcut starts this program in it. The system folder is also
// where the outer interpreter's "start" finds the inner cmd.exe first.
// The removal is held until this program is done: its two-second wait then
// begins only when this program ends, however long the final box stays open,
// and the folder no longer holds a running uninstall.exe when the wait is over.
std::optional<HeldProcess> start_delayed_folder_removal()
{
    const auto folder = tool_folder();
    if (!folder)
        return std::nullopt;
    return start_command_line_held(
        join_path(*folder, "cmd.exe"), delayed_removal_command_line(INSTALL_DIR), CREATE_NO_WINDOW, *folder);
}

} // namespace

std::string self_remove_command(std::string_view install_dir)
{
    return "cmd.exe /c timeout /t 2 /nobreak > NUL & rmdir /s /q \"" + std::string(install_dir) + "\"";
}

std::string delayed_removal_command_line(std::string_view install_dir)
{
    return "cmd /c start \"\" /b cmd.exe /c \"" + self_remove_command(install_dir) + "\"";
}

void run_uninstaller()
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (show_message_box("Uninstall Frameloft",
            "Are you sure you want to completely remove Frameloft and all of its components from your computer?",
            MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    if (!is_elevated_copy(command_line_arguments()) && !is_elevated()) {
        (void)relaunch_elevated("");
        return;
    }
    stop_running_programs();
    remove_start_menu_folder();
    remove_desktop_shortcuts();
    run_powershell(REMOVE_UNINSTALL_ENTRY_SCRIPT);
    remove_program_files();
    const auto removal = start_delayed_folder_removal();
    show_message_box(
        "Frameloft Uninstall", "Frameloft was successfully removed from your computer.", MB_ICONINFORMATION);
}

} // namespace frameloft
