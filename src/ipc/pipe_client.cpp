#include "ipc/pipe_client.hpp"

#include "ipc/protocol.hpp"
#include "ipc/version_answer.hpp"

#include <array>

namespace frameloft {

namespace {

constexpr int CONNECT_ATTEMPTS = 3;
constexpr DWORD BUSY_WAIT_MS = 250;
constexpr size_t ANSWER_CAPACITY = 256;

bool write_byte(HANDLE pipe, std::uint8_t byte)
{
    DWORD written = 0;
    return WriteFile(pipe, &byte, 1, &written, nullptr) && written == 1;
}

} // namespace

UniqueFile connect_pipe()
{
    return connect_pipe([] { WaitNamedPipeW(PIPE_NAME, BUSY_WAIT_MS); });
}

UniqueFile connect_pipe(const std::function<void()>& wait_while_busy)
{
    // The name is machine-wide: whoever created it may only identify this
    // client, never act in its name.
    constexpr DWORD identify_only = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    for (int attempt = 1;; ++attempt) {
        UniqueFile pipe(CreateFileW(
            PIPE_NAME, FILE_GENERIC_READ | FILE_GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, identify_only, nullptr));
        if (pipe)
            return pipe;
        if (GetLastError() != ERROR_PIPE_BUSY || attempt == CONNECT_ATTEMPTS)
            return {};
        wait_while_busy();
    }
}

bool send_command(std::uint8_t command)
{
    const UniqueFile pipe = connect_pipe();
    return pipe && write_byte(pipe.get(), command);
}

std::optional<std::string> query_daemon_version()
{
    UniqueFile pipe = connect_pipe();
    if (!pipe || !write_byte(pipe.get(), CMD_VERSION))
        return std::nullopt;
    std::array<char, ANSWER_CAPACITY> answer {};
    DWORD read = 0;
    const bool ok = ReadFile(pipe.get(), answer.data(), static_cast<DWORD>(answer.size()), &read, nullptr);
    pipe.reset();
    if (!ok || read == 0)
        return std::nullopt;
    return parse_version_answer({ answer.data(), read });
}

} // namespace frameloft
