// Another program that holds the pipe's name before the daemon starts.
#include "build_config.hpp"
#include "common/utf.hpp"
#include "ipc/daemon_check.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"
#include "peer_process.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace frameloft {
namespace {

using testing::PeerProcess;
using testing::TempFolder;

TEST(PipeWithPeers, ANameHeldByAnotherProgramIsNoticedAndTheDaemonEndsQuietly)
{
    const TempFolder temp;
    {
        const PeerProcess squatter = PeerProcess::started_ready("squat", temp / "squatter.log");
        ASSERT_TRUE(squatter.ready());

        const Result<UniqueFile> pipe = create_pipe_server();
        ASSERT_FALSE(pipe);
        EXPECT_EQ(pipe.error().text(), "Failed to create named pipe (another instance may be running)");

        // The daemon takes no pipe beside the other program's, shows nothing
        // and leaves its mutex for a later start.
        const PeerProcess daemon(FRAMELOFT_EXE, { "--daemon" });
        ASSERT_TRUE(daemon.started());
        EXPECT_TRUE(daemon.wait_end());
        EXPECT_EQ(daemon.exit_code(), 0u);
        EXPECT_EQ(testing::run_peer({ "try-mutex" }), 0u);
        EXPECT_FALSE(squatter.has_ended());
    }
    // Once the name is free again, it is the daemon's.
    EXPECT_TRUE(create_pipe_server());
}

// The pipe's name as another account could take it first: `owner` (an SDDL
// name) owns the pipe and everyone may open it. in_buffer 0 leaves no room for
// a byte, so that a write waits until the other end reads. Empty when this
// system lets no test program give a pipe to another owner (Windows asks for a
// privilege).
UniqueFile foreign_pipe(const std::wstring& owner, DWORD in_buffer)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    const std::wstring text = L"O:" + owner + L"D:P(A;;GA;;;WD)";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &raw, nullptr))
        return {};
    const UniqueLocal descriptor(raw);
    SECURITY_ATTRIBUTES security {
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = raw, .bInheritHandle = FALSE
    };
    return UniqueFile(CreateNamedPipeW(PIPE_NAME, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 1024, in_buffer, 0,
        &security));
}

constexpr char NO_FOREIGN_OWNER[] = "this system lets no test program make a pipe that another account owns, error ";

// A byte that no program of the system sends.
constexpr std::uint8_t LAST_CLIENT = 0xFF;

// The foreign pipe served by the daemon's own code on a thread, answering the
// version query with this version, as a daemon of another account would.
class ForeignDaemon {
public:
    explicit ForeignDaemon(UniqueFile pipe)
        : pipe_(std::move(pipe))
        , thread_([this] { serve(); })
    {
    }
    ~ForeignDaemon() { end(); }
    ForeignDaemon(const ForeignDaemon&) = delete;
    ForeignDaemon& operator=(const ForeignDaemon&) = delete;

    // Every byte that reached it; none when the test could not reach it
    // either. A last client of the test's own marks the end: the pipe serves
    // one client at a time, so whatever the clients before it sent has been
    // read by then.
    std::optional<std::vector<std::uint8_t>> received()
    {
        const bool marked = testing::wait_until([] {
            const UniqueFile client(
                CreateFileW(PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!client) {
                WaitNamedPipeW(PIPE_NAME, 1000);
                return false;
            }
            DWORD written = 0;
            return WriteFile(client.get(), &LAST_CLIENT, 1, &written, nullptr) && written == 1;
        });
        if (!marked)
            return std::nullopt;
        thread_.join();
        return received_;
    }

private:
    void serve()
    {
        for (;;) {
            const std::optional<std::uint8_t> byte = serve_pipe_client(pipe_.get(), APP_VERSION);
            if (give_up_ || byte == LAST_CLIENT)
                break;
            if (byte)
                received_.push_back(*byte);
        }
        ended_ = true;
    }

    // Cancels the wait for a client until the thread has seen that it is to end.
    void end()
    {
        if (!thread_.joinable())
            return;
        give_up_ = true;
        testing::wait_until([&] {
            CancelIoEx(pipe_.get(), nullptr);
            return ended_.load();
        });
        thread_.join();
    }

    UniqueFile pipe_;
    std::atomic<bool> give_up_ { false };
    std::atomic<bool> ended_ { false };
    std::vector<std::uint8_t> received_;
    std::thread thread_;
};

// Each caller of the pipe takes its "no daemon" way: the screenshot and the
// recording are taken in the caller's own process, the foreign process is not
// let into the foreground, and it hears nothing. Only the user's own pipe is
// the daemon's: not the system's, nor that of a group the user is in (the
// administrators own what an elevated program makes by default).
TEST(PipeOfAnotherAccount, IsNoDaemonAndHearsNothing)
{
    for (const std::wstring owner : { L"SY", L"BA" }) {
        SCOPED_TRACE(to_utf8(owner) + " owns the pipe");
        UniqueFile pipe = foreign_pipe(owner, 1024);
        if (!pipe)
            GTEST_SKIP() << NO_FOREIGN_OWNER << GetLastError();
        ForeignDaemon squatter(std::move(pipe));

        std::vector<DWORD> allowed;
        EXPECT_EQ(query_daemon_version(), std::nullopt);
        EXPECT_FALSE(is_daemon_running());
        EXPECT_FALSE(send_capture_command(CMD_SCREENSHOT, [&](DWORD process) { allowed.push_back(process); }));
        EXPECT_FALSE(send_capture_command(CMD_RECORD_VIDEO, [&](DWORD process) { allowed.push_back(process); }));
        EXPECT_FALSE(send_command(CMD_RELOAD_SETTINGS));
        stop_other_daemons();
        EXPECT_FALSE(connect_pipe());

        EXPECT_TRUE(allowed.empty()) << "process " << allowed.front() << " was let into the foreground";
        EXPECT_EQ(squatter.received(), std::optional(std::vector<std::uint8_t> {}));
    }
}

TEST(PipeOfAnotherAccount, ThatNeverReadsKeepsNoClientWaiting)
{
    struct Client {
        const char* name;
        std::function<bool()> send;
    };
    const Client clients[] = {
        { "send_command", [] { return send_command(CMD_RELOAD_SETTINGS); } },
        { "send_capture_command", [] { return send_capture_command(CMD_SCREENSHOT, [](DWORD) {}); } },
    };
    for (const Client& c : clients) {
        UniqueFile pipe = foreign_pipe(L"SY", 0);
        if (!pipe)
            GTEST_SKIP() << NO_FOREIGN_OWNER << GetLastError();
        std::atomic<bool> returned { false };
        bool sent = true;
        std::thread client([&] {
            sent = c.send();
            returned = true;
        });
        const bool prompt = testing::wait_until([&] { return returned.load(); });
        pipe.reset(); // a write still waiting fails once the other end is gone
        client.join();
        EXPECT_TRUE(prompt) << c.name << " waited for a pipe that nobody reads";
        EXPECT_FALSE(sent) << c.name;
    }
}

} // namespace
} // namespace frameloft
