#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace frameloft {

// One of the programs' desktop and Start-menu shortcuts.
struct ProgramShortcut {
    std::string_view file_name; // the .lnk file
    std::string_view program; // the target, in the program folder
    std::string_view description;
};

// In the order in which shortcuts are removed and made.
inline constexpr std::array<ProgramShortcut, 3> PROGRAM_SHORTCUTS { {
    { "Frameloft.lnk", "frameloft.exe", "Capture and share screenshots" },
    { "Frameloft Video.lnk", "frameloft-video.exe", "Capture and share video clips and GIFs" },
    { "Frameloft Settings.lnk", "frameloft-settings.exe", "Configure Frameloft options and API key" },
} };

// The existing desktop folders, each once, in this order: %USERPROFILE%\Desktop,
// %USERPROFILE%\OneDrive\Desktop (where OneDrive redirects the desktop),
// %PUBLIC%\Desktop. A variable that is unset or not valid Unicode gives no
// folder; paths are equal when their components are, letter case counting.
[[nodiscard]] std::vector<std::filesystem::path> desktop_dirs();

} // namespace frameloft
