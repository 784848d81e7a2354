#include "build_config.hpp"
#include "common/user_sid.hpp"
#include "ipc/overlapped_io.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/pipe_thread.hpp"
#include "ipc/protocol.hpp"
#include "peer_process.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace frameloft {
namespace {

using Posted = std::pair<UINT, WPARAM>;

HWND create_receiver_window()
{
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"FrameloftIpcTestReceiver";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
        window_class.hInstance, nullptr);
}

// The real pipe and the real loop on a thread of their own, posting to a
// window of the test's thread whose queue the test reads without dispatching.
class PipeServerLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = create_receiver_window();
        ASSERT_TRUE(window_);
        Result<UniqueFile> pipe = create_pipe_server();
        ASSERT_TRUE(pipe) << pipe.error().text();
        pipe_ = std::move(*pipe);
        daemon_running = true;
    }

    void TearDown() override
    {
        if (loop_.joinable()) {
            send_command(CMD_QUIT);
            loop_.join();
        }
        daemon_running = false;
        if (window_)
            DestroyWindow(window_);
    }

    void start_loop()
    {
        loop_ = std::thread(
            [window = window_, pipe = std::move(pipe_)]() mutable { pipe_server_loop(window, std::move(pipe)); });
    }

    // Ends the loop through the pipe, as another program would.
    void quit_loop()
    {
        EXPECT_TRUE(send_command(CMD_QUIT));
        loop_.join();
    }

    std::vector<Posted> posted_messages()
    {
        std::vector<Posted> posted;
        MSG message;
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE))
            if (message.message == WM_PIPE_COMMAND || message.message == WM_CLOSE)
                posted.emplace_back(message.message, message.wParam);
        return posted;
    }

    HWND window_ = nullptr;
    UniqueFile pipe_;
    std::thread loop_;
};

bool write_byte(HANDLE pipe, std::uint8_t byte)
{
    DWORD written = 0;
    return WriteFile(pipe, &byte, 1, &written, nullptr) && written == 1;
}

std::string read_answer(HANDLE pipe)
{
    char buffer[256];
    DWORD read = 0;
    if (!ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr))
        return "<failed>";
    return std::string(buffer, read);
}

// A client that stops halfway, in a process of its own, beside a daemon in
// another: what it logs before it is dropped, and how long it may be held.
struct HalfwayClient {
    std::string name;
    std::string mode;
    std::vector<std::string> before_drop;
    // How long the daemon waits for the step this client leaves undone.
    DWORD limit_ms;

    friend void PrintTo(const HalfwayClient& client, std::ostream* out) { *out << client.name; }
};

class HalfwayClients : public ::testing::TestWithParam<HalfwayClient> { };

// How long the client was held, as it logged it itself: from the moment it
// had done its part to the moment the daemon dropped it. No other process's
// turn on a busy machine lies in between.
std::optional<int> held_ms(const std::string& line)
{
    int ms = 0;
    char unit[3] {};
    if (std::sscanf(line.c_str(), "dropped after %d %2s", &ms, unit) != 2 || std::string(unit) != "ms")
        return std::nullopt;
    return ms;
}

// What a daemon may hold a client beyond its own limit: the turns of its
// pipe thread and of the client for a core, the cancelled read and the
// disconnect. Measured with both processes on two cores that two endless
// loops kept busy: at most 50 ms over the limit in 40 drops. With the rest of
// the machine overloaded as well, mostly under 200 ms, with rare stalls of
// seconds that no margin short of the suite's own waits would cover.
constexpr DWORD DROP_MARGIN_MS = 1000;

TEST_P(HalfwayClients, AreDroppedWithinTheDaemonsLimitAndTheNextClientIsServed)
{
    const testing::TempFolder temp;
    const auto daemon = testing::PeerProcess::started_ready("daemon-same", temp / "daemon.log");
    ASSERT_TRUE(daemon.ready());
    const auto halfway = testing::PeerProcess::started_ready(GetParam().mode, temp / "halfway.log");
    ASSERT_TRUE(halfway.ready());

    // This client waits for the busy pipe as long as the suite waits for anything.
    UniqueFile next = connect_pipe([] { WaitNamedPipeW(PIPE_NAME, 20000); });
    ASSERT_TRUE(next) << "the pipe stayed busy";
    ASSERT_TRUE(write_byte(next.get(), CMD_VERSION));
    EXPECT_EQ(read_answer(next.get()), APP_VERSION);
    next.reset();

    ASSERT_TRUE(halfway.wait_end()) << "the client was never dropped";
    std::vector<std::string> lines = testing::read_lines(temp / "halfway.log");
    ASSERT_FALSE(lines.empty());
    const std::optional<int> held = held_ms(lines.back());
    ASSERT_TRUE(held) << lines.back();
    EXPECT_LE(*held, static_cast<int>(GetParam().limit_ms + DROP_MARGIN_MS)) << "ms the daemon held the client";
    lines.pop_back();
    EXPECT_EQ(lines, GetParam().before_drop);
    EXPECT_TRUE(send_command(CMD_QUIT));
    EXPECT_TRUE(daemon.wait_end());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HalfwayClients,
    ::testing::Values(HalfwayClient { "SendsNothing", "stall", {}, CLIENT_STEP_TIMEOUT_MS },
        HalfwayClient { "NeverReadsTheAnswer", "deaf", { "unread 5" }, ANSWER_READ_TIMEOUT_MS }),
    [](const ::testing::TestParamInfo<HalfwayClient>& info) { return info.param.name; });

TEST_F(PipeServerLoop, ForwardsCommandsOneToFourInOrderIgnoresOtherBytesAndEndsOnQuit)
{
    start_loop();
    for (const std::uint8_t command : { 1, 0, 2, 7, 3, 255, 4 })
        EXPECT_TRUE(send_command(command)) << int(command);
    quit_loop();

    const std::vector<Posted> expected = { { WM_PIPE_COMMAND, 1 }, { WM_PIPE_COMMAND, 2 }, { WM_PIPE_COMMAND, 3 },
        { WM_PIPE_COMMAND, 4 }, { WM_CLOSE, 0 } };
    EXPECT_EQ(posted_messages(), expected);
    EXPECT_FALSE(daemon_running);
    // The pipe is gone once the loop has ended, though the window never handled its WM_CLOSE.
    const UniqueFile late(CreateFileW(PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(late);
    EXPECT_EQ(GetLastError(), DWORD { ERROR_FILE_NOT_FOUND });
}

TEST_F(PipeServerLoop, AnswersTheVersionQueryWithExactlyTheFiveVersionBytes)
{
    start_loop();
    const UniqueFile client = connect_pipe();
    ASSERT_TRUE(client);
    ASSERT_TRUE(write_byte(client.get(), CMD_VERSION));
    EXPECT_EQ(read_answer(client.get()), APP_VERSION);
    // Nothing follows the answer: the server has disconnected.
    EXPECT_EQ(read_answer(client.get()), "<failed>");

    EXPECT_EQ(query_daemon_version(), std::string(APP_VERSION));
    quit_loop();
    EXPECT_EQ(posted_messages(), (std::vector<Posted> { { WM_CLOSE, 0 } }));
}

TEST_F(PipeServerLoop, AClientSlowedByABusyMachineStillReadsTheAnswer)
{
    start_loop();
    const UniqueFile client = connect_pipe();
    ASSERT_TRUE(client);
    ASSERT_TRUE(write_byte(client.get(), CMD_VERSION));
    ASSERT_TRUE(testing::wait_until([&] {
        DWORD waiting = 0;
        return PeekNamedPipe(client.get(), nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0;
    })) << "no answer came";
    // The client does not run again for two seconds after the answer came.
    Sleep(2000);
    EXPECT_EQ(read_answer(client.get()), APP_VERSION);
}

TEST_F(PipeServerLoop, ServesAClientThatOpenedThePipeBeforeTheServerWaited)
{
    UniqueFile early = connect_pipe();
    ASSERT_TRUE(early);
    ASSERT_TRUE(write_byte(early.get(), CMD_VERSION));
    start_loop();
    EXPECT_EQ(read_answer(early.get()), APP_VERSION);
    early.reset(); // done, as every client is once it has the answer
    quit_loop();
}

TEST_F(PipeServerLoop, KeepsTheCommandOfAClientThatClosedBeforeTheServerWaited)
{
    ASSERT_TRUE(send_command(CMD_RELOAD_SETTINGS)); // written and closed before anyone serves the pipe
    start_loop();
    quit_loop();
    EXPECT_EQ(posted_messages(), (std::vector<Posted> { { WM_PIPE_COMMAND, CMD_RELOAD_SETTINGS }, { WM_CLOSE, 0 } }));
}

TEST_F(PipeServerLoop, AWaitThatKeepsFailingPausesLongerBeforeEachRetry)
{
    // A handle that is no pipe: every wait for a client fails at once.
    const UniqueHandle not_a_pipe(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(not_a_pipe);
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(DuplicateHandle(
        GetCurrentProcess(), not_a_pipe.get(), GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS));
    std::vector<int> pauses;
    pipe_server_loop(window_, UniqueFile(duplicate), APP_VERSION, [&](int failures) {
        pauses.push_back(failures);
        if (failures == 3)
            daemon_running = false;
    });
    EXPECT_EQ(pauses, (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE(posted_messages().empty());

    const std::pair<int, DWORD> table[] = { { 1, 10 }, { 2, 20 }, { 3, 40 }, { 7, 640 }, { 8, 1000 }, { 500, 1000 } };
    for (const auto& [failures, pause] : table)
        EXPECT_EQ(retry_pause_ms(failures), pause) << failures;
}

// Who owns the pipe and who may open it, as the system keeps it: the owner's
// SID text, (allowed, access, SID text) for each entry, and whether entries of
// the parent are shut out.
struct PipeAccess {
    std::string owner;
    bool is_protected = false;
    std::vector<std::string> entries;
};

PipeAccess pipe_access(HANDLE pipe)
{
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    PipeAccess access;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
            &list, nullptr, &raw)
        != ERROR_SUCCESS)
        return access;
    const UniqueLocal descriptor(raw);
    access.owner = owner ? sid_text(owner) : "<none>";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(raw, &control, &revision);
    access.is_protected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* entry = nullptr;
        GetAce(list, i, &entry);
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        access.entries.push_back(std::to_string(allowed->Header.AceType) + " " + std::to_string(allowed->Mask) + " "
            + sid_text(const_cast<DWORD*>(&allowed->SidStart)));
    }
    return access;
}

// Clients take the pipe for the daemon's only when this user owns it. An
// elevated daemon, and Wine's processes, would give it to a group otherwise.
TEST(CreatePipeServer, TheCurrentUserOwnsThePipeAndOnlyTheUserAndTheSystemMayOpenIt)
{
    const Result<UniqueFile> pipe = create_pipe_server();
    ASSERT_TRUE(pipe) << pipe.error().text();
    const std::optional<Sid> user = current_user_sid();
    ASSERT_TRUE(user);
    const PipeAccess access = pipe_access(pipe->get());
    EXPECT_EQ(access.owner, sid_text(user->get()));
    EXPECT_TRUE(access.is_protected);
    const std::string allowed_all = std::to_string(ACCESS_ALLOWED_ACE_TYPE) + " " + std::to_string(GENERIC_ALL) + " ";
    EXPECT_EQ(
        access.entries, (std::vector<std::string> { allowed_all + sid_text(user->get()), allowed_all + "S-1-5-18" }));
}

class PipeThreadEnd : public PipeServerLoop {
protected:
    // No client has come since the loop began to wait: the next wait for one
    // is still pending. Leaves the pipe waiting for none.
    static bool nobody_connected(HANDLE pipe)
    {
        const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED overlapped { .hEvent = event.get() };
        const bool pending = !ConnectNamedPipe(pipe, &overlapped) && GetLastError() == ERROR_IO_PENDING;
        if (pending) {
            CancelIoEx(pipe, &overlapped);
            DWORD unused = 0;
            GetOverlappedResult(pipe, &overlapped, &unused, TRUE);
        }
        return pending;
    }
};

TEST_F(PipeThreadEnd, AThreadStillWaitingIsWokenAndJoined)
{
    PipeThread thread(window_, std::move(pipe_));
    // The thread is past its test of daemon_running once it has served a
    // client and the pipe takes the next one again.
    ASSERT_EQ(query_daemon_version(), std::string(APP_VERSION));
    ASSERT_TRUE(WaitNamedPipeW(PIPE_NAME, 20000));
    daemon_running = false; // as the daemon window's end leaves it
    thread.end();
    EXPECT_TRUE(thread.has_ended());
    // The loop closed the pipe when it ended.
    const UniqueFile late(CreateFileW(PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD { ERROR_FILE_NOT_FOUND });
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(PipeThreadEnd, AnEndedThreadOpensNoPipeThatIsAnotherDaemonsByNow)
{
    PipeThread thread(window_, std::move(pipe_));
    ASSERT_TRUE(send_command(CMD_QUIT));
    ASSERT_TRUE(testing::wait_until([&] { return thread.has_ended(); }));
    Result<UniqueFile> next_daemons = create_pipe_server();
    ASSERT_TRUE(next_daemons) << next_daemons.error().text();

    thread.end();

    EXPECT_TRUE(nobody_connected(next_daemons->get()));
}

} // namespace
} // namespace frameloft
