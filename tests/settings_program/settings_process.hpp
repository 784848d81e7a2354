#pragma once

#include "common/handle.hpp"
#include "support/linux_command.hpp"
#include "support/settings_desktops.hpp"
#include "support/stand_in_log.hpp"
#include "support/temp_folder.hpp"
#include "support/tool_stand_ins.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// One run of the settings program in a world of its own: a program folder
// holding a copy of the program's build under test and an ffmpeg.exe (so that
// no download starts), a stand-in PowerShell in its tool folder, and folders
// for %APPDATA%, %USERPROFILE% and %PUBLIC%.
class SettingsProcess {
public:
    struct Options {
        std::string program; // default: the build under test of frameloft-settings.exe
        std::string profile_name = "home"; // the profile folder's name under the test's root
        bool profile_set = true;
        bool public_set = true;
        bool frameloft_beside = false; // a frameloft.exe in the program folder
    };

    SettingsProcess();
    explicit SettingsProcess(Options options);
    ~SettingsProcess();
    SettingsProcess(const SettingsProcess&) = delete;
    SettingsProcess& operator=(const SettingsProcess&) = delete;

    std::string config_file(const std::string& name) const; // in %APPDATA%\Frameloft
    const std::string& program_folder() const { return program_folder_; }
    const std::string& profile() const { return profile_; }
    const std::string& public_folder() const { return public_; }
    // "profile", "onedrive" or "public": see desktop_folder.
    std::string desktop(const std::string& which) const { return desktop_folder(profile_, public_, which); }
    std::vector<StandInRun> powershell_runs() const { return stand_in_runs(log_); }

    // Starts the program; "" once its window shows, otherwise what went wrong.
    [[nodiscard]] std::string start();
    // Starts the program with its standard error going to a file; does not wait for a window.
    [[nodiscard]] std::string start_capturing_errors(const std::string& error_file);

    HWND window() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    // A label found by its text.
    HWND label(const std::wstring& text) const;

    // Messages to the program's windows, bounded so that a hung program fails the test.
    LRESULT send(HWND target, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
    std::wstring text(HWND control) const;
    // A control's rectangle in the window's client coordinates.
    RECT client_rect(HWND control) const;
    POINT screen_point(int client_x, int client_y) const;

    // Waits for the program to end; its exit code, none when it did not end in time.
    std::optional<DWORD> wait_exit() const;
    bool running() const;
    // A message box the program shows, or nullptr.
    HWND message_box() const;

private:
    std::string launch(const std::string& error_file);
    std::vector<wchar_t> environment_block() const;

    Options options_;
    TempFolder root_;
    StandInTools tools_;
    std::string program_folder_;
    std::string app_data_;
    std::string profile_;
    std::string public_;
    std::string log_;
    UniqueHandle process_;
    DWORD process_id_ = 0;
    HWND window_ = nullptr;
};

} // namespace frameloft::testing
