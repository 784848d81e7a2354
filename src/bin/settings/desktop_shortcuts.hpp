#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// The one-line PowerShell script that makes the three program shortcuts in a
// desktop folder, pointing into the program folder.
[[nodiscard]] std::string desktop_shortcuts_script(std::string_view desktop_folder, std::string_view program_folder);

// Where the shortcuts point: this program's folder when frameloft.exe is
// there, otherwise the install folder.
[[nodiscard]] std::string shortcut_program_folder();

// Removes the program shortcuts from every desktop folder and, when create is
// set, makes them again in the first one with one PowerShell run. Reports
// nothing.
void update_desktop_shortcuts(bool create);

// True when some desktop folder holds all three program shortcuts.
[[nodiscard]] bool desktop_shortcuts_present();

} // namespace frameloft
