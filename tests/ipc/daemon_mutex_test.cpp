#include "ipc/daemon_mutex.hpp"
#include "peer_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

using testing::PeerProcess;
using testing::run_peer;

constexpr DWORD PEER_CREATED = 0;
constexpr DWORD PEER_ALREADY_EXISTS = 1;

TEST(DaemonMutex, IsCreatedOnceAndAgainAfterItsHolderEnds)
{
    ASSERT_FALSE(daemon_mutex_exists());
    {
        Result<MutexOutcome> first = acquire_daemon_mutex();
        ASSERT_TRUE(first) << first.error().text();
        EXPECT_EQ(first->state, MutexState::Created);
        EXPECT_TRUE(first->mutex);
        EXPECT_TRUE(daemon_mutex_exists());
        EXPECT_EQ(run_peer({ "try-mutex" }), PEER_ALREADY_EXISTS);
    }
    EXPECT_FALSE(daemon_mutex_exists());
    EXPECT_EQ(run_peer({ "try-mutex" }), PEER_CREATED);

    // A holder process that dies takes the mark with it.
    testing::TempFolder folder;
    {
        const PeerProcess holder = PeerProcess::started_ready("holder", folder / "peer.log");
        ASSERT_TRUE(holder.ready());
        Result<MutexOutcome> second = acquire_daemon_mutex();
        ASSERT_TRUE(second) << second.error().text();
        EXPECT_EQ(second->state, MutexState::AlreadyExists);
        EXPECT_FALSE(second->mutex);
    }
    Result<MutexOutcome> again = acquire_daemon_mutex();
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->state, MutexState::Created);
}

} // namespace
} // namespace frameloft
