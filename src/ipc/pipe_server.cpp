#include "ipc/pipe_server.hpp"

#include "ipc/protocol.hpp"

namespace frameloft {

static_assert(WM_PIPE_COMMAND == WM_USER + 102);

std::atomic<bool> daemon_running { false };

namespace {

constexpr DWORD PIPE_BUFFER_SIZE = 1024;

bool is_forwarded(std::uint8_t command)
{
    return command >= CMD_SCREENSHOT && command <= CMD_RELOAD_SETTINGS;
}

// A client that opened the pipe before the wait began is served as well, even
// when it has closed its end already: its command byte is still in the pipe
// (a command sent while the daemon was starting would be lost otherwise).
bool opened_before_wait(DWORD connect_error)
{
    return connect_error == ERROR_PIPE_CONNECTED || connect_error == ERROR_NO_DATA;
}

} // namespace

Result<UniqueFile> create_pipe_server()
{
    UniqueFile pipe(CreateNamedPipeW(PIPE_NAME, PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, PIPE_BUFFER_SIZE,
        PIPE_BUFFER_SIZE, 0, nullptr));
    if (!pipe)
        return Error("Failed to create named pipe (another instance may be running)");
    return pipe;
}

std::optional<std::uint8_t> serve_pipe_client(HANDLE pipe, std::string_view answer)
{
    if (!ConnectNamedPipe(pipe, nullptr) && !opened_before_wait(GetLastError())) {
        DisconnectNamedPipe(pipe);
        return std::nullopt;
    }
    std::optional<std::uint8_t> command;
    std::uint8_t byte = 0;
    DWORD read = 0;
    if (ReadFile(pipe, &byte, 1, &read, nullptr) && read == 1)
        command = byte;
    if (command == CMD_VERSION) {
        DWORD written = 0;
        WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);
        // Returns once the client has read the answer, so that the disconnect
        // below cannot discard it.
        FlushFileBuffers(pipe);
    }
    DisconnectNamedPipe(pipe);
    return command;
}

void pipe_server_loop(HWND window, UniqueFile pipe, std::string_view answer)
{
    while (daemon_running.load()) {
        const std::optional<std::uint8_t> command = serve_pipe_client(pipe.get(), answer);
        if (!command)
            continue;
        if (is_forwarded(*command)) {
            PostMessageW(window, WM_PIPE_COMMAND, *command, 0);
        } else if (*command == CMD_QUIT) {
            daemon_running.exchange(false);
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        }
    }
}

void pipe_server_thread(HWND window, UniqueFile pipe) noexcept
{
    try {
        pipe_server_loop(window, std::move(pipe));
    } catch (...) {
        // The thread ends; the daemon goes on without its pipe.
    }
}

} // namespace frameloft
