#include "ipc/pipe_client.hpp"

#include "common/user_sid.hpp"
#include "ipc/overlapped_io.hpp"
#include "ipc/protocol.hpp"
#include "ipc/version_answer.hpp"

#include <aclapi.h>

#include <array>

namespace frameloft {

namespace {

constexpr int CONNECT_ATTEMPTS = 3;
constexpr DWORD BUSY_WAIT_MS = 250;
constexpr size_t ANSWER_CAPACITY = 256;
// A daemon that takes the query but never answers must not hang every later start.
constexpr DWORD VERSION_ANSWER_TIMEOUT_MS = 3000;

bool write_byte(HANDLE pipe, std::uint8_t byte)
{
    DWORD written = 0;
    return WriteFile(pipe, &byte, 1, &written, nullptr) && written == 1;
}

UniqueFile open_pipe(DWORD flags)
{
    return UniqueFile(CreateFileW(PIPE_NAME, FILE_GENERIC_READ | FILE_GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        PIPE_CLIENT_SECURITY | flags, nullptr));
}

// The name is machine-wide, and another account may have created it before the
// daemon: only a pipe that this user owns is the daemon's. An owner that cannot
// be read is no proof of that.
bool owned_by_current_user(HANDLE pipe)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &raw)
        != ERROR_SUCCESS)
        return false;
    const UniqueLocal descriptor(raw);
    const std::optional<Sid> user = current_user_sid();
    return user && user->matches(owner);
}

UniqueFile connect_pipe_with(DWORD flags, const std::function<void()>& wait_while_busy)
{
    for (int attempt = 1;; ++attempt) {
        UniqueFile pipe = open_pipe(flags);
        if (pipe)
            return owned_by_current_user(pipe.get()) ? std::move(pipe) : UniqueFile();
        if (GetLastError() != ERROR_PIPE_BUSY || attempt == CONNECT_ATTEMPTS)
            return {};
        wait_while_busy();
    }
}

void wait_for_free_pipe()
{
    WaitNamedPipeW(PIPE_NAME, BUSY_WAIT_MS);
}

} // namespace

UniqueFile connect_pipe()
{
    return connect_pipe(wait_for_free_pipe);
}

UniqueFile connect_pipe(const std::function<void()>& wait_while_busy)
{
    return connect_pipe_with(0, wait_while_busy);
}

bool send_command(std::uint8_t command)
{
    const UniqueFile pipe = connect_pipe();
    return pipe && write_byte(pipe.get(), command);
}

bool send_capture_command(std::uint8_t command)
{
    return send_capture_command(command, [](DWORD process) { AllowSetForegroundWindow(process); });
}

bool send_capture_command(std::uint8_t command, const AllowForeground& allow)
{
    const UniqueFile pipe = connect_pipe();
    if (!pipe)
        return false;
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe.get(), &server))
        allow(server);
    return write_byte(pipe.get(), command);
}

std::optional<std::string> query_daemon_version()
{
    UniqueFile pipe = connect_pipe_with(FILE_FLAG_OVERLAPPED, wait_for_free_pipe);
    std::uint8_t query = CMD_VERSION;
    DWORD written = 0;
    if (!pipe || !transfer_within(pipe.get(), Transfer::write, &query, 1, written, VERSION_ANSWER_TIMEOUT_MS)
        || written != 1)
        return std::nullopt;
    std::array<char, ANSWER_CAPACITY> answer {};
    DWORD read = 0;
    const bool ok = transfer_within(
        pipe.get(), Transfer::read, answer.data(), static_cast<DWORD>(answer.size()), read, VERSION_ANSWER_TIMEOUT_MS);
    pipe.reset();
    if (!ok || read == 0)
        return std::nullopt;
    return parse_version_answer({ answer.data(), read });
}

} // namespace frameloft
