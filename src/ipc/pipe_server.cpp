#include "ipc/pipe_server.hpp"

#include "common/trace.hpp"
#include "common/user_sid.hpp"
#include "common/utf.hpp"
#include "ipc/overlapped_io.hpp"
#include "ipc/protocol.hpp"

#include <sddl.h>

namespace frameloft {

static_assert(WM_PIPE_COMMAND == WM_USER + 102);

std::atomic<bool> daemon_running { false };

namespace {

constexpr DWORD PIPE_BUFFER_SIZE = 1024;
constexpr DWORD ANSWER_WRITE_TIMEOUT_MS = 1000;
constexpr DWORD FIRST_RETRY_PAUSE_MS = 10;
constexpr DWORD LONGEST_RETRY_PAUSE_MS = 1000;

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

// What one wait for a client came to.
struct Served {
    bool connected = false; // false: the wait itself failed
    std::optional<std::uint8_t> command;
};

// Writes the answer and returns once the client is done with it, so that the
// disconnect that follows cannot discard it. FlushFileBuffers would wait for
// that without a bound, and a client that never reads would keep the pipe from
// everyone else: the wait is for the client to close its end (a read that
// fails then), which it does right after it has read the answer, and it is
// given up after ANSWER_READ_TIMEOUT_MS.
void answer_client(HANDLE pipe, std::string_view answer)
{
    std::string text(answer);
    DWORD written = 0;
    if (!transfer_within(
            pipe, Transfer::write, text.data(), static_cast<DWORD>(text.size()), written, ANSWER_WRITE_TIMEOUT_MS))
        return;
    std::uint8_t after_answer = 0;
    DWORD read = 0;
    transfer_within(pipe, Transfer::read, &after_answer, 1, read, ANSWER_READ_TIMEOUT_MS);
}

Served serve_one_client(HANDLE pipe, std::string_view answer)
{
    if (const DWORD code = wait_for_client(pipe); code != ERROR_SUCCESS && !opened_before_wait(code)) {
        DisconnectNamedPipe(pipe);
        return {};
    }
    Served served { .connected = true, .command = std::nullopt };
    std::uint8_t byte = 0;
    DWORD read = 0;
    if (transfer_within(pipe, Transfer::read, &byte, 1, read, CLIENT_STEP_TIMEOUT_MS) && read == 1)
        served.command = byte;
    if (served.command == CMD_VERSION)
        answer_client(pipe, answer);
    DisconnectNamedPipe(pipe);
    return served;
}

// True when the pipe just created is the name's only instance. Some systems
// (Wine) create an instance of a name that another process holds despite
// FILE_FLAG_FIRST_PIPE_INSTANCE; the count shows the sharing there too.
bool is_only_instance(HANDLE pipe)
{
    DWORD instances = 0;
    return GetNamedPipeHandleStateW(pipe, nullptr, &instances, nullptr, nullptr, nullptr, 0) && instances == 1;
}

} // namespace

UniqueLocal pipe_security_descriptor()
{
    const std::optional<Sid> user = current_user_sid();
    if (!user)
        return {};
    const std::string name = sid_text(user->get());
    const std::wstring text = to_wide("O:" + name + "D:P(A;;GA;;;" + name + ")(A;;GA;;;SY)");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
    return UniqueLocal(descriptor);
}

Result<UniqueFile> create_pipe_server()
{
    const Error failed("Failed to create named pipe (another instance may be running)");
    const UniqueLocal descriptor = pipe_security_descriptor();
    if (!descriptor)
        return failed;
    SECURITY_ATTRIBUTES security {
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = descriptor.get(), .bInheritHandle = FALSE
    };
    // The first instance or none: a name that another process holds already
    // would hand this daemon's clients to that process.
    UniqueFile pipe(
        CreateNamedPipeW(PIPE_NAME, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, PIPE_BUFFER_SIZE,
            PIPE_BUFFER_SIZE, 0, &security));
    if (!pipe || !is_only_instance(pipe.get()))
        return failed;
    return pipe;
}

std::optional<std::uint8_t> serve_pipe_client(HANDLE pipe, std::string_view answer)
{
    return serve_one_client(pipe, answer).command;
}

DWORD retry_pause_ms(int failures)
{
    DWORD pause = FIRST_RETRY_PAUSE_MS;
    for (int i = 1; i < failures && pause < LONGEST_RETRY_PAUSE_MS; ++i)
        pause *= 2;
    return pause < LONGEST_RETRY_PAUSE_MS ? pause : LONGEST_RETRY_PAUSE_MS;
}

void pipe_server_loop(HWND window, UniqueFile pipe, std::string_view answer)
{
    pipe_server_loop(window, std::move(pipe), answer, [](int failures) { Sleep(retry_pause_ms(failures)); });
}

void pipe_server_loop(
    HWND window, UniqueFile pipe, std::string_view answer, const std::function<void(int)>& pause_after_failure)
{
    int failures = 0;
    while (daemon_running.load()) {
        const Served served = serve_one_client(pipe.get(), answer);
        if (!served.connected) {
            // A wait that keeps failing at once must not keep a core busy.
            pause_after_failure(++failures);
            continue;
        }
        failures = 0;
        if (!served.command)
            continue;
        if (is_forwarded(*served.command)) {
            PostMessageW(window, WM_PIPE_COMMAND, *served.command, 0);
        } else if (*served.command == CMD_QUIT) {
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
        // The thread ends and its pipe is closed; the daemon goes on without it.
        trace_caught_exception(L"the pipe thread");
    }
}

} // namespace frameloft
