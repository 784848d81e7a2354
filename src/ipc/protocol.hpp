#pragma once

#include <cstdint>

namespace frameloft {

// The daemon's single-instance pipe. The name is machine-wide.
inline constexpr wchar_t PIPE_NAME[] = L"\\\\.\\pipe\\frameloft_ipc";
// Exists while a daemon runs in this Windows log-on; never waited on or owned.
inline constexpr wchar_t DAEMON_MUTEX_NAME[] = L"Local\\FrameloftDaemonMutex";
// The class of the daemon's hidden window, as other programs search it.
inline constexpr wchar_t DAEMON_WINDOW_CLASS[] = L"FrameloftDaemonClass";

// One command byte per connection. Other byte values are read and ignored.
inline constexpr std::uint8_t CMD_SCREENSHOT = 1;
inline constexpr std::uint8_t CMD_RECORD_VIDEO = 2;
inline constexpr std::uint8_t CMD_SELECT = 3;
inline constexpr std::uint8_t CMD_RELOAD_SETTINGS = 4;
inline constexpr std::uint8_t CMD_VERSION = 5; // the only command that is answered
inline constexpr std::uint8_t CMD_QUIT = 6;

// Hands commands 1 to 4 to the daemon window: wParam is the byte, lParam 0.
inline constexpr unsigned WM_PIPE_COMMAND = 0x0400 /* WM_USER */ + 102;

} // namespace frameloft
