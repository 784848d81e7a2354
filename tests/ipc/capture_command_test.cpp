// A capture command lets the daemon's process take the foreground, so that
// its selection gets the keyboard. Wine lets any process take it, so what
// these tests see is whom the client allows and when.
#include "build_config.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"
#include "peer_process.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using testing::PeerProcess;
using testing::read_lines;
using testing::TempFolder;

TEST(SendCaptureCommand, AllowsTheDaemonsProcessTheForeground)
{
    const TempFolder temp;
    const std::string log = temp / "daemon.log";
    const PeerProcess daemon = PeerProcess::started_ready("daemon-same", log);
    ASSERT_TRUE(daemon.ready());

    for (const std::uint8_t command : { CMD_SCREENSHOT, CMD_RECORD_VIDEO }) {
        std::vector<DWORD> allowed;
        EXPECT_TRUE(send_capture_command(command, [&](DWORD process) { allowed.push_back(process); }));
        EXPECT_EQ(allowed, std::vector<DWORD> { daemon.id() }) << "the daemon is process " << daemon.id();
        const std::string received = "command " + std::to_string(command);
        EXPECT_TRUE(testing::wait_until([&] {
            const std::vector<std::string> lines = read_lines(log);
            return std::find(lines.begin(), lines.end(), received) != lines.end();
        })) << "the daemon never had "
            << received;
    }
    EXPECT_TRUE(send_command(CMD_QUIT));
    EXPECT_TRUE(daemon.wait_end());
}

TEST(SendCaptureCommand, AllowsBeforeTheCommandGoes)
{
    Result<UniqueFile> server = create_pipe_server();
    ASSERT_TRUE(server) << server.error().text();
    const auto waiting_bytes = [&] {
        DWORD waiting = 0;
        return PeekNamedPipe(server->get(), nullptr, 0, nullptr, &waiting, nullptr) ? waiting : ~DWORD { 0 };
    };
    std::vector<DWORD> waiting_when_allowed;
    EXPECT_TRUE(send_capture_command(CMD_SCREENSHOT, [&](DWORD) { waiting_when_allowed.push_back(waiting_bytes()); }));
    EXPECT_EQ(waiting_when_allowed, std::vector<DWORD> { 0 });
    EXPECT_EQ(serve_pipe_client(server->get(), APP_VERSION), CMD_SCREENSHOT);
}

} // namespace
} // namespace frameloft
