#pragma once

#include "common/error.hpp"

namespace frameloft {

// Becomes the daemon: mutex, stale daemons stopped, pipe, hidden window, tray
// icon, pipe thread, message loop. Returns when the daemon ends; quietly (no
// error) when another daemon holds the post.
[[nodiscard]] Result<void> run_daemon();

// Hands one screenshot to a running daemon of this version, or starts a daemon
// in the background and takes the screenshot in this process.
[[nodiscard]] Result<void> run_client();

} // namespace frameloft
