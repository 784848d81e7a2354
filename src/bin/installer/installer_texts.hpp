#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace frameloft {

// The version that the installer registers and shows; the programs report
// their own.
inline constexpr std::string_view SETUP_VERSION = "1.3.5";

inline constexpr std::string_view UNINSTALL_SHORTCUT_FILE = "Uninstall Frameloft.lnk";
inline constexpr std::string_view UNINSTALL_SHORTCUT_DESCRIPTION = "Uninstall Frameloft from your computer";

inline constexpr std::string_view COMPLETION_MESSAGE = "Frameloft v1.3.5 has been successfully installed!\n"
                                                       "\n"
                                                       "Installed files:\n"
                                                       "  \u2022 C:\\Program Files\\frameloft\\frameloft.exe\n"
                                                       "  \u2022 C:\\Program Files\\frameloft\\frameloft-video.exe\n"
                                                       "  \u2022 C:\\Program Files\\frameloft\\frameloft-settings.exe\n"
                                                       "  \u2022 C:\\Program Files\\frameloft\\uninstall.exe\n"
                                                       "\n"
                                                       "Frameloft is running in your system tray and ready for "
                                                       "instant captures!";

// A new config.toml: two comment lines, the service's endpoint and an empty key.
[[nodiscard]] std::string config_template(std::string_view api_endpoint);

// Puts each value, quoted for a single-quoted PowerShell literal, in place of
// its marker {0}, {1}, ... in one pass, so that a value holding a marker's text
// stays as it is.
[[nodiscard]] std::string fill_script(std::string_view script, std::initializer_list<std::string_view> values);

// One shortcut made through WScript.Shell; the working folder is the target's.
[[nodiscard]] std::string shortcut_script(
    std::string_view shortcut_path, std::string_view target, std::string_view description);

// The log-on start of the daemon under HKLM ...\Run.
[[nodiscard]] std::string run_entry_script(std::string_view main_program);

// The Uninstall entry of the program folder.
[[nodiscard]] std::string uninstall_entry_script(std::string_view install_dir);

} // namespace frameloft
