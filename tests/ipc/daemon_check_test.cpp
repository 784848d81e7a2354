#include "ipc/daemon_check.hpp"
#include "ipc/daemon_mutex.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "peer_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using testing::PeerProcess;
using testing::read_lines;
using testing::TempFolder;

std::string close_line(HWND window)
{
    return "WM_CLOSE " + std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

bool has_line(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

// Every case starts and ends with no daemon of any kind on the machine.
class DaemonPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(daemon_mutex_exists());
        ASSERT_TRUE(find_daemon_windows().empty());
        ASSERT_EQ(query_daemon_version(), std::nullopt);
    }

    PeerProcess start(const std::string& mode) { return PeerProcess::started_ready(mode, log_); }
    std::vector<std::string> log() const { return read_lines(log_); }

    TempFolder folder_;
    const std::string log_ = folder_ / "peer.log";
};

TEST_F(DaemonPeers, NoDaemonAtAllIsAnsweredAtOnceWithoutRetriesOrStops)
{
    const DaemonCheck check = check_daemon();
    EXPECT_FALSE(check.running);
    EXPECT_EQ(check.further_queries, 0); // the only sleeps are in the retries
    EXPECT_FALSE(check.stopped_others);
    EXPECT_FALSE(is_daemon_running());
}

TEST_F(DaemonPeers, ADaemonOfThisVersionRunsAlsoWhenItsAnswerIsPadded)
{
    for (const char* mode : { "daemon-same", "daemon-padded" }) {
        SCOPED_TRACE(mode);
        const std::string log_path = folder_ / (std::string(mode) + ".log");
        const PeerProcess daemon = PeerProcess::started_ready(mode, log_path);
        ASSERT_TRUE(daemon.ready());

        const DaemonCheck check = check_daemon();
        EXPECT_TRUE(check.running);
        EXPECT_EQ(check.further_queries, 0);
        EXPECT_FALSE(check.stopped_others);
        EXPECT_FALSE(daemon.has_ended());
        EXPECT_TRUE(is_daemon_running());

        // CMD_QUIT from another process ends its loop and closes its window.
        EXPECT_TRUE(send_command(CMD_QUIT));
        ASSERT_TRUE(daemon.wait_end());
        EXPECT_EQ(daemon.exit_code(), 0u);
        const std::vector<std::string> lines = read_lines(log_path);
        EXPECT_TRUE(has_line(lines, "pipe loop ended"));
        EXPECT_EQ(count_prefix(lines, "WM_CLOSE "), 1u);
    }
}

TEST_F(DaemonPeers, ADaemonOfAnotherVersionIsToldToQuitClosedAndGone)
{
    const PeerProcess daemon = start("daemon-old");
    ASSERT_TRUE(daemon.ready());

    const DaemonCheck check = check_daemon();
    EXPECT_FALSE(check.running);
    EXPECT_EQ(check.further_queries, 0);
    EXPECT_TRUE(check.stopped_others);
    // Its own loop may close its window before the check looks for it, and
    // then nothing waits for the process inside the check.
    EXPECT_TRUE(daemon.wait_end());
    const std::vector<std::string> lines = log();
    EXPECT_TRUE(has_line(lines, "pipe loop ended")) << "no CMD_QUIT arrived";
    EXPECT_GE(count_prefix(lines, "WM_CLOSE "), 1u);
    EXPECT_FALSE(daemon_mutex_exists());
}

TEST_F(DaemonPeers, AStaleWindowWhoseProcessIgnoresWmCloseIsTerminated)
{
    const PeerProcess stale = start("stale");
    ASSERT_TRUE(stale.ready());
    const std::vector<DaemonWindow> windows = find_daemon_windows();
    ASSERT_EQ(windows.size(), 1u);

    const DaemonCheck check = check_daemon();
    EXPECT_FALSE(check.running);
    EXPECT_EQ(check.further_queries, 0);
    EXPECT_TRUE(check.stopped_others);
    // The termination may take effect after the check's own wait has passed.
    ASSERT_TRUE(stale.wait_end());
    EXPECT_EQ(stale.exit_code(), 1u); // terminated, not ended by itself
    EXPECT_EQ(log(), std::vector<std::string> { close_line(windows[0].window) });
}

TEST_F(DaemonPeers, ASilentMutexHolderIsStoppedAfterFiveFurtherQueries)
{
    const PeerProcess holder = start("holder");
    ASSERT_TRUE(holder.ready());

    const DaemonCheck check = check_daemon();
    EXPECT_FALSE(check.running);
    EXPECT_EQ(check.further_queries, 5);
    EXPECT_TRUE(check.stopped_others);
    ASSERT_TRUE(holder.wait_end());
    // It closes on its WM_CLOSE (0), unless a busy machine kept it from doing
    // so within the check's 250 ms and the check terminated it (1).
    EXPECT_TRUE(holder.exit_code() == 0u || holder.exit_code() == 1u) << holder.exit_code();
    EXPECT_EQ(count_prefix(log(), "WM_CLOSE "), 1u);
    EXPECT_FALSE(daemon_mutex_exists());
}

TEST_F(DaemonPeers, TwoWindowsOfOneProcessGetOneCloseAndOneWaitAndOwnWindowsAreSkipped)
{
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = DAEMON_WINDOW_CLASS;
    RegisterClassW(&window_class);
    const HWND own = CreateWindowExW(
        0, DAEMON_WINDOW_CLASS, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, window_class.hInstance, nullptr);
    ASSERT_TRUE(own);
    const PeerProcess pair = start("stale-pair");
    ASSERT_TRUE(pair.ready());

    const std::vector<DaemonWindow> windows = find_daemon_windows();
    ASSERT_EQ(windows.size(), 2u);
    for (const DaemonWindow& found : windows) {
        EXPECT_EQ(found.process_id, pair.id());
        EXPECT_NE(found.window, own);
    }

    stop_other_daemons();
    ASSERT_TRUE(pair.wait_end());
    EXPECT_EQ(pair.exit_code(), 1u);
    EXPECT_EQ(log(), std::vector<std::string> { close_line(windows[0].window) });
    EXPECT_TRUE(IsWindow(own));
    DestroyWindow(own);
}

TEST(FirstWindowPerProcess, KeepsEachProcessesFirstWindowInListOrder)
{
    const auto window = [](std::uintptr_t n) { return reinterpret_cast<HWND>(n); };
    const std::vector<DaemonWindow> found
        = { { window(1), 10 }, { window(2), 20 }, { window(3), 10 }, { window(4), 30 }, { window(5), 20 } };
    const std::vector<DaemonWindow> expected = { { window(1), 10 }, { window(2), 20 }, { window(4), 30 } };
    EXPECT_EQ(first_window_per_process(found), expected);
    EXPECT_TRUE(first_window_per_process({}).empty());
}

} // namespace
} // namespace frameloft
