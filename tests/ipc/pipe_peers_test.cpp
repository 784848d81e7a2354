// Another program that holds the pipe's name before the daemon starts.
#include "build_config.hpp"
#include "ipc/pipe_server.hpp"
#include "peer_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace frameloft
