#include "desktop_shortcuts.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "ffmpeg/candidates.hpp"
#include "powershell/desktop_dirs.hpp"
#include "powershell/powershell_quote.hpp"
#include "powershell/run_powershell.hpp"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace frameloft {
namespace {

bool has_entry(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

void remove_program_shortcuts(const std::vector<std::filesystem::path>& folders)
{
    for (const auto& folder : folders) {
        for (const ProgramShortcut& shortcut : PROGRAM_SHORTCUTS) {
            const std::filesystem::path file = folder / to_wide(shortcut.file_name);
            if (has_entry(file))
                DeleteFileW(file.c_str());
        }
    }
}

// A path as script text: what is not valid UTF-16 becomes U+FFFD.
std::string text_of(const std::filesystem::path& path)
{
    return to_utf8(path.native());
}

} // namespace

std::string desktop_shortcuts_script(std::string_view desktop_folder, std::string_view program_folder)
{
    const auto in_desktop = [&](const ProgramShortcut& shortcut) {
        return quote_for_powershell(join_path(desktop_folder, shortcut.file_name));
    };
    const auto in_programs = [&](const ProgramShortcut& shortcut) {
        return quote_for_powershell(join_path(program_folder, shortcut.program));
    };
    const std::string working = quote_for_powershell(program_folder);
    std::string script = "$ws = New-Object -ComObject WScript.Shell;";
    for (size_t i = 0; i < PROGRAM_SHORTCUTS.size(); ++i) {
        const ProgramShortcut& shortcut = PROGRAM_SHORTCUTS[i];
        const std::string s = "$s" + std::to_string(i + 1);
        script += " " + s + " = $ws.CreateShortcut('" + in_desktop(shortcut) + "');";
        script += " " + s + ".TargetPath = '" + in_programs(shortcut) + "';";
        script += " " + s + ".WorkingDirectory = '" + working + "';";
        script += " " + s + ".Description = '" + std::string(shortcut.description) + "';";
        script += " " + s + ".Save();";
    }
    return script;
}

std::string shortcut_program_folder()
{
    // Without its own path the program looks for frameloft.exe in the current folder.
    std::string own = program_folder().value_or("");
    if (entry_exists(join_path(own, "frameloft.exe")))
        return own;
    return std::string(INSTALL_DIR);
}

void update_desktop_shortcuts(bool create)
{
    const std::vector<std::filesystem::path> folders = desktop_dirs();
    remove_program_shortcuts(folders);
    if (!create || folders.empty())
        return;
    run_powershell(desktop_shortcuts_script(text_of(folders.front()), shortcut_program_folder()));
}

bool desktop_shortcuts_present()
{
    const std::vector<std::filesystem::path> folders = desktop_dirs();
    return std::any_of(folders.begin(), folders.end(), [](const std::filesystem::path& folder) {
        return std::all_of(PROGRAM_SHORTCUTS.begin(), PROGRAM_SHORTCUTS.end(),
            [&](const ProgramShortcut& shortcut) { return has_entry(folder / to_wide(shortcut.file_name)); });
    });
}

} // namespace frameloft
