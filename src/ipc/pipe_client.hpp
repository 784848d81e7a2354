#pragma once

#include "common/handle.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace frameloft {

// Opens the daemon's pipe: up to 3 attempts, and only a busy pipe leads to
// another one, after wait_while_busy (by default up to 250 ms for the pipe to
// be free). Empty when no connection came.
[[nodiscard]] UniqueFile connect_pipe();
[[nodiscard]] UniqueFile connect_pipe(const std::function<void()>& wait_while_busy);

// Sends one command byte on a connection of its own; true when it was written.
bool send_command(std::uint8_t command);

// The running daemon's version as the client compares it; nullopt when no
// daemon answered.
std::optional<std::string> query_daemon_version();

} // namespace frameloft
