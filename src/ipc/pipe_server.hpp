#pragma once

#include "build_config.hpp"
#include "common/error.hpp"
#include "common/handle.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace frameloft {

// True while the daemon serves: set by its start-up once the pipe exists,
// cleared by its window's WM_DESTROY and by CMD_QUIT. The pipe loop tests it
// before each wait for a client.
extern std::atomic<bool> daemon_running;

// A client writes its byte right after it has opened the pipe. One that does
// not is dropped after this long, well before another client waiting for the
// busy pipe gives up (twice 250 ms).
inline constexpr DWORD CLIENT_STEP_TIMEOUT_MS = 300;
// A client reads the version answer right after it has written its query and
// then closes its end, but on a busy machine it may not run again for a while,
// and an answer thrown away makes the next start take this daemon for a dead
// one and end it. A client that never reads still frees the pipe within a few
// seconds.
inline constexpr DWORD ANSWER_READ_TIMEOUT_MS = 5000;

// Only the user who runs the daemon and the system may open the pipe: the
// name is machine-wide, so other users' programs would reach it otherwise.
// The user owns it, which is how clients tell it from another account's pipe
// of the same name; an elevated daemon would give it to the administrators
// otherwise. Empty when the user cannot be named.
[[nodiscard]] UniqueLocal pipe_security_descriptor();

// The one instance of the daemon's pipe, opened for overlapped use. Remote
// clients are refused: the commands are meant for this machine's programs only.
// Only the current user and the system may open it, and it fails when another
// process holds the name already.
[[nodiscard]] Result<UniqueFile> create_pipe_server();

// Waits for one client, reads its command byte, answers CMD_VERSION with
// `answer`, and disconnects. nullopt when no byte came, also when the client
// sent nothing for a moment after it had opened the pipe.
std::optional<std::uint8_t> serve_pipe_client(HANDLE pipe, std::string_view answer);

// Serves clients one after another while daemon_running holds: commands 1 to 4
// are posted to the window as WM_PIPE_COMMAND, CMD_QUIT clears daemon_running,
// posts WM_CLOSE and ends the loop. The pipe is closed when the loop ends.
void pipe_server_loop(HWND window, UniqueFile pipe, std::string_view answer = APP_VERSION);

// The same loop; when a wait for a client fails at once, pause_after_failure
// gets the number of failures in a row before the next wait (the loop above
// sleeps retry_pause_ms of it).
void pipe_server_loop(
    HWND window, UniqueFile pipe, std::string_view answer, const std::function<void(int)>& pause_after_failure);

// The pause after a number of failed waits in a row: 10 ms, doubled with every
// further failure, at most 1 s.
[[nodiscard]] DWORD retry_pause_ms(int failures);

// The body of the daemon's pipe thread.
void pipe_server_thread(HWND window, UniqueFile pipe) noexcept;

} // namespace frameloft
