#pragma once

#include "capture/colour_window.hpp"
#include "capture/root_background.hpp"
#include "program_driver.hpp"
#include "settings/settings.hpp"
#include "support/app_data.hpp"
#include "support/captured_browser.hpp"
#include "support/scoped_variable.hpp"
#include "support/step.hpp"
#include "support/temp_folder.hpp"
#include "test_service/test_service.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// A fresh configuration folder, the test service and a colour pattern on the
// screen, for the real main program to work with.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // config.toml pointing at the test service; settings.json as given.
    void configure(const AppSettings& settings);
    void write_settings(const AppSettings& settings);

    // frameloft.exe --daemon, waited for until it answers on the pipe.
    [[nodiscard]] std::string start_daemon(const std::vector<std::string>& arguments = { "--daemon" });
    // Tells a running daemon to quit and waits for the process of every daemon
    // window to end; fails the test when one still runs after 20 s.
    void stop_daemon();
    HWND daemon_window() const;
    // A daemon of version 1.3.5 (the IPC peer): it holds the mutex, answers on
    // the pipe and logs "command <byte>" for each command forwarded to it.
    [[nodiscard]] std::string start_old_daemon();
    // After a program was started beside the old daemon: the old one was
    // stopped without being handed a command, and a new daemon of this
    // version runs in a process of its own. "" or what went wrong.
    [[nodiscard]] std::string old_daemon_replaced(DWORD starter);
    // Returns once the daemon has handled every pipe command sent before: the
    // version answer shows that the pipe thread has posted them, and the tray
    // menu, asked for by a message posted behind them, opens only after them.
    [[nodiscard]] std::string after_pipe_commands();

    // Closes a shown selection with Esc, as a user does.
    [[nodiscard]] std::string cancel_selection(HWND overlay);
    // Waits for the overlay and drags the rectangle over the pattern.
    [[nodiscard]] std::string select(const Selected& rectangle);
    // The bytes of the PNG the service holds after n uploads, once it is there:
    // "" or what went wrong.
    [[nodiscard]] std::string uploaded_png(size_t uploads, std::string& bytes);
    // The PNG the service holds after n uploads; checks its pixels against the pattern.
    [[nodiscard]] std::string expect_uploaded_pattern(size_t uploads, const Selected& rectangle);
    std::string link_of(size_t upload) const;

    static AppSettings quiet_lossless_settings();

    ScopedAppData app_data;
    std::unique_ptr<test_service::TestService> service;
    std::unique_ptr<RootBackground> pattern;
    std::unique_ptr<ColourWindow> key_target;
    CapturedBrowser browser;
    std::unique_ptr<ScopedVariable> path;
    std::vector<std::unique_ptr<Program>> programs;
    TempFolder old_daemon_folder;
    std::unique_ptr<Program> old_daemon;

public:
    static constexpr RECT PATTERN_RECT { 100, 100, 700, 500 };
    // Keys reach only the Wine window under the pointer: this one, beside the
    // pattern, takes them while no program shows a window there.
    static constexpr RECT KEY_TARGET_RECT { 800, 100, 900, 200 };
};

// Clicks the key target and presses the keys (as xdotool names them) there.
[[nodiscard]] std::string press_hotkey(const std::string& keys);

// The pattern's colour at a screen point.
COLORREF pattern_colour(int32_t x, int32_t y);

} // namespace frameloft::testing
