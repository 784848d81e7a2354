#include "peer_process.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "support/start_process.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

namespace frameloft::testing {

namespace {

constexpr DWORD START_TIMEOUT_MS = 20000;

std::wstring unique_event_name()
{
    static std::atomic<int> counter { 0 };
    return L"Local\\frameloft_ipc_test_ready_" + std::to_wstring(GetCurrentProcessId()) + L"_"
        + std::to_wstring(++counter);
}

std::string quoted(const std::string& argument)
{
    return "\"" + argument + "\"";
}

} // namespace

std::string peer_program()
{
    return join_path(program_folder().value_or(""), "ipc_peer.exe");
}

PeerProcess::PeerProcess(const std::vector<std::string>& arguments)
    : PeerProcess(peer_program(), arguments)
{
}

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string command_line = quoted(program);
    for (const std::string& argument : arguments)
        command_line += " " + quoted(argument);
    auto started = start_process(program, command_line);
    if (!started) {
        ADD_FAILURE() << started.error().text();
        return;
    }
    process_ = std::move(started->process);
    id_ = started->id;
}

PeerProcess::~PeerProcess()
{
    if (process_ && !has_ended()) {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), START_TIMEOUT_MS);
    }
}

PeerProcess PeerProcess::started_ready(const std::string& mode, const std::string& log)
{
    const std::wstring event_name = unique_event_name();
    const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
    PeerProcess peer({ mode, log, to_utf8(event_name) });
    if (peer.started()) {
        const HANDLE waits[] = { ready.get(), peer.process_.get() };
        peer.ready_ = WaitForMultipleObjects(2, waits, FALSE, START_TIMEOUT_MS) == WAIT_OBJECT_0;
    }
    return peer;
}

bool PeerProcess::has_ended() const
{
    return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

bool PeerProcess::wait_end(DWORD timeout_ms) const
{
    return WaitForSingleObject(process_.get(), timeout_ms) == WAIT_OBJECT_0;
}

DWORD PeerProcess::exit_code() const
{
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

DWORD run_peer(const std::vector<std::string>& arguments)
{
    const PeerProcess peer(arguments);
    if (!peer.started() || !peer.wait_end())
        return ~DWORD { 0 };
    return peer.exit_code();
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    const Result<std::string> text = read_file(path);
    if (!text)
        return lines;
    std::istringstream stream(*text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace frameloft::testing
