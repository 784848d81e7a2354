#include "common/handle.hpp"
#include "common/utf.hpp"
#include "ipc/spawn_daemon.hpp"
#include "peer_process.hpp"
#include "support/running_processes.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace frameloft {
namespace {

using testing::processes_named;
using testing::read_lines;
using testing::TempFolder;

// A copy of the peer under a name of its own, so that its processes can be told apart.
class SpawnDaemon : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFileW(to_wide(testing::peer_program()).c_str(), to_wide(probe_).c_str(), TRUE));
        ASSERT_TRUE(processes_named(L"probe.exe").empty());
    }

    TempFolder folder_;
    const std::string probe_ = folder_ / "probe.exe";
};

TEST_F(SpawnDaemon, StartsTheProgramWithTheOneArgumentDaemonAndDoesNotWait)
{
    const std::string log = folder_ / "spawned.log";
    const std::wstring release_name = L"Local\\frameloft_ipc_test_release_" + std::to_wstring(GetCurrentProcessId());
    const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    SetEnvironmentVariableW(L"FRAMELOFT_IPC_PEER_LOG", to_wide(log).c_str());
    SetEnvironmentVariableW(L"FRAMELOFT_IPC_PEER_RELEASE", release_name.c_str());

    spawn_daemon(probe_);
    // The process exists once the start returns, and it stays until released:
    // the start did not wait for it.
    const std::vector<DWORD> started = processes_named(L"probe.exe");
    SetEnvironmentVariableW(L"FRAMELOFT_IPC_PEER_LOG", nullptr);
    SetEnvironmentVariableW(L"FRAMELOFT_IPC_PEER_RELEASE", nullptr);
    ASSERT_EQ(started.size(), 1u);
    const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, started[0]));

    const std::vector<std::string> expected = { "arguments 1", "argument --daemon" };
    EXPECT_TRUE(testing::wait_until([&] { return read_lines(log).size() >= expected.size(); }));
    EXPECT_EQ(read_lines(log), expected);
    SetEvent(release.get());
    EXPECT_EQ(WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
}

TEST_F(SpawnDaemon, AFolderOrAMissingPathStartsNothing)
{
    // Beside probe.exe, so that a start through the command line alone would find it.
    ASSERT_TRUE(CreateDirectoryW(to_wide(folder_ / "probe").c_str(), nullptr));
    spawn_daemon(folder_ / "probe");
    spawn_daemon(folder_ / "absent.exe");
    spawn_daemon("");
    EXPECT_TRUE(processes_named(L"probe.exe").empty());
    EXPECT_TRUE(processes_named(L"absent.exe").empty());
}

} // namespace
} // namespace frameloft
