#include "build_config.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace frameloft {
namespace {

// A client that opens the one pipe instance and stays keeps it busy.
UniqueFile open_pipe_directly()
{
    return UniqueFile(CreateFileW(PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(ConnectPipe, GivesUpAfterTheThirdBusyAnswer)
{
    Result<UniqueFile> server = create_pipe_server();
    ASSERT_TRUE(server) << server.error().text();
    const UniqueFile holder = open_pipe_directly();
    ASSERT_TRUE(holder);

    int waits = 0;
    EXPECT_FALSE(connect_pipe([&] { ++waits; }));
    EXPECT_EQ(waits, 2);
    // With the real waits as well.
    EXPECT_FALSE(connect_pipe());
    EXPECT_FALSE(send_command(CMD_SCREENSHOT));
}

TEST(ConnectPipe, RetriesWhenTheBusyPipeBecomesFree)
{
    Result<UniqueFile> server = create_pipe_server();
    ASSERT_TRUE(server) << server.error().text();
    UniqueFile holder = open_pipe_directly();
    ASSERT_TRUE(holder);
    std::atomic<bool> give_up { false };
    std::atomic<bool> ended { false };
    std::thread serving([&, pipe = server->get()] {
        while (!give_up && serve_pipe_client(pipe, APP_VERSION) != CMD_RELOAD_SETTINGS) { }
        ended = true;
    });

    int waits = 0;
    UniqueFile client = connect_pipe([&] {
        ++waits;
        holder.reset(); // the busy client leaves, and the server waits for the next one
        WaitNamedPipeW(PIPE_NAME, 20000);
    });
    const bool connected = static_cast<bool>(client);
    DWORD written = 0;
    const bool sent = connected ? WriteFile(client.get(), &CMD_RELOAD_SETTINGS, 1, &written, nullptr) && written == 1
                                : send_command(CMD_RELOAD_SETTINGS);
    client.reset();
    if (!sent) {
        // Nothing will end the server's wait for a client: it is cancelled
        // until the server gives up, so that the test ends with its failure.
        holder.reset();
        give_up = true;
        testing::wait_until([&] {
            CancelIoEx(server->get(), nullptr);
            return ended.load();
        });
    }
    serving.join();

    ASSERT_TRUE(sent) << "neither the retried connection nor a fresh one reached the server";
    EXPECT_TRUE(connected);
    EXPECT_EQ(waits, 1);
}

// Whoever created the pipe may learn who the client is and nothing more: it
// cannot act in the client's name. Wine ignores these flags, so only the word
// itself shows them.
TEST(ConnectPipe, OpensThePipeForIdentificationOnly)
{
    EXPECT_EQ(PIPE_CLIENT_SECURITY, DWORD { SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION });
}

TEST(ConnectPipe, NoPipeGivesNoneWithoutWaiting)
{
    int waits = 0;
    EXPECT_FALSE(connect_pipe([&] { ++waits; }));
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(send_command(CMD_SCREENSHOT));
    EXPECT_EQ(query_daemon_version(), std::nullopt);
}

} // namespace
} // namespace frameloft
