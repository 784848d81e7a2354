#pragma once

#include "support/clipboard.hpp"
#include "support/linux_command.hpp"
#include "support/message_box.hpp"
#include "support/program_tree.hpp"

#include "common/handle.hpp"
#include "overlay/overlay_driver.hpp"
#include "overlay/selection.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace frameloft::testing {

// A program started by a test, terminated with every process it started when
// the value goes if it still runs. A start that fails fails the test, with the
// system's reason.
class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& arguments);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return tree_.started(); }
    // Why the program could not be started: its path and the system's text.
    const std::string& start_failure() const { return tree_.start_failure(); }
    DWORD id() const { return tree_.id(); }
    bool wait_end(DWORD timeout_ms = 20000) const;
    bool has_ended() const { return wait_end(0); }
    DWORD exit_code() const;
    // Waits until the program and every process it started, and they in turn
    // started, have ended: the point after which nothing more can come of it.
    bool wait_tree_end(DWORD timeout_ms = 20000) const;

private:
    ProgramTree tree_;
};

// The daemon windows of every process, and their owners.
std::vector<HWND> daemon_windows();
DWORD window_process(HWND window);

// Waits until the window's thread has handled every message sent before, i.e.
// until it is back in its own message loop or a nested one.
bool wait_until_idle(HWND window);

// True when another program holds this global hotkey (probed by registering it).
bool hotkey_taken(UINT modifiers, UINT virtual_key);

void empty_clipboard();

// Real pointer steps through xdotool on an overlay of another process, each
// waiting for the overlay to take it. "" or what went wrong.
[[nodiscard]] std::string drag_over(HWND overlay, const Selected& rectangle);
[[nodiscard]] std::string click_at(int32_t x, int32_t y);
[[nodiscard]] std::string press_key(const std::string& keys);

// The recording control bar once it shows, or none when it never does; a
// program's first recording shows it only after probing the encoders.
HWND wait_for_control_bar();

// Clicks the recording control bar's Stop button until the bar goes.
[[nodiscard]] std::string stop_recording();

// Where the Snap button of a finished rectangle's toolbar is.
POINT snap_button(const Selected& rectangle);
// Waits for the toolbar of a finished rectangle: "" once it is drawn.
[[nodiscard]] std::string toolbar_shown(const Selected& rectangle);

} // namespace frameloft::testing
