#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace frameloft {

// How a client opens the pipe: the name is machine-wide, so whoever created it
// may only identify the client, never act in its name.
inline constexpr DWORD PIPE_CLIENT_SECURITY = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// Opens the daemon's pipe: up to 3 attempts, and only a busy pipe leads to
// another one, after wait_while_busy (by default up to 250 ms for the pipe to
// be free). Empty when no connection came, and when the pipe is not owned by
// the user this process runs for (another account's program holds the name).
[[nodiscard]] UniqueFile connect_pipe();
[[nodiscard]] UniqueFile connect_pipe(const std::function<void()>& wait_while_busy);

// Sends one command byte on a connection of its own; true when it was written.
bool send_command(std::uint8_t command);

// Lets a process take the foreground: AllowSetForegroundWindow, or a test's stand-in.
using AllowForeground = std::function<void(DWORD process)>;

// send_command for a command that makes the daemon show its selection. The
// daemon runs in the background, and Windows gives the keyboard to a window of
// a background process only when the foreground process allowed it: the
// process at the other end of the connection is allowed before the byte goes.
bool send_capture_command(std::uint8_t command);
bool send_capture_command(std::uint8_t command, const AllowForeground& allow);

// The running daemon's version as the client compares it; nullopt when no
// daemon answered.
std::optional<std::string> query_daemon_version();

} // namespace frameloft
