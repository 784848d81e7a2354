#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// Files removed from the program folder, in this order; the folder itself goes
// later, with whatever else it holds (this program, ffmpeg.exe).
inline constexpr std::string_view REMOVED_PROGRAM_FILES[] = { "frameloft.exe", "frameloft-video.exe",
    "frameloft-settings.exe", "config.toml", "settings.json", "unins000.exe" };

inline constexpr std::string_view REMOVE_UNINSTALL_ENTRY_SCRIPT
    = "Remove-Item -Path 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Frameloft' -Recurse -Force "
      "-ErrorAction SilentlyContinue";

// The command that the background interpreter runs: two seconds' wait, then the
// program folder goes with everything in it.
[[nodiscard]] std::string self_remove_command(std::string_view install_dir);

// "cmd /c start "" /b cmd.exe /c "<self_remove_command>"": the removal in a
// background interpreter.
[[nodiscard]] std::string delayed_removal_command_line(std::string_view install_dir);

// Asks, elevates, stops the programs, removes the shortcuts, the Uninstall entry
// and the program files, then the folder. Reports no failure.
void run_uninstaller();

} // namespace frameloft
