#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// The running programs that setup stops, in this order. Neither setup program
// nor ffmpeg.exe is on the list.
inline constexpr std::array<std::string_view, 3> RUNNING_PROGRAMS { "frameloft.exe", "frameloft-video.exe",
    "frameloft-settings.exe" };

// True when "net session" (the system's net.exe) runs and ends with exit code
// 0, which it does only for an administrator.
[[nodiscard]] bool is_elevated();

// "taskkill /F /IM <name>" for each running program, hidden and waited for; a
// program that is not running changes nothing.
void stop_running_programs();

// A message box with no owner window; the button pressed, 0 when it could not
// be shown.
int show_message_box(std::string_view caption, std::string_view text, unsigned style);

// %ProgramData%\Microsoft\Windows\Start Menu\Programs\Frameloft; none when
// ProgramData is unset or not valid Unicode.
[[nodiscard]] std::optional<std::string> start_menu_dir();

} // namespace frameloft
