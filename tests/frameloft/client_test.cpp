#include "daemon_fixture.hpp"

#include "common/files.hpp"
#include "config/config.hpp"
#include "config/config_toml.hpp"
#include "ipc/daemon_mutex.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/protocol.hpp"
#include "support/wait_until.hpp"

#include <atomic>
#include <thread>

namespace frameloft::testing {
namespace {

const Selected area { 211, 163, 97, 131 };

class Client : public ProgramTest {
protected:
    // The selection shown by this process, dragged, and its screenshot uploaded.
    std::string screenshot_in(DWORD process)
    {
        HWND overlay = nullptr;
        if (!wait_until([&] { return (overlay = find_overlay()) != nullptr; }))
            return "no overlay appeared";
        if (window_process(overlay) != process)
            return "the overlay belongs to another process";
        if (auto failure = drag_over(overlay, area); !failure.empty())
            return failure;
        return expect_uploaded_pattern(1, area);
    }
};

TEST_F(Client, WithoutConfigurationWritesTheDefaultAndExplains)
{
    Program client(windows_path(FRAMELOFT_EXE), {});
    const auto box = wait_for_message_box("Frameloft - Setup Required");
    ASSERT_TRUE(box) << "no setup box";
    EXPECT_EQ(box->text,
        "Frameloft is not configured yet.\n\nPlease open Frameloft Settings (frameloft-settings.exe) and paste your "
        "API key from your profile page to get started.");
    const auto written = read_file(app_data.file("config.toml"));
    ASSERT_TRUE(written) << "config.toml was not written";
    const auto parsed = parse_config(*written);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->api_endpoint, DEFAULT_API_ENDPOINT);
    EXPECT_EQ(parsed->api_key, "");
    dismiss_box(box->window);
    ASSERT_TRUE(client.wait_end());
    EXPECT_EQ(client.exit_code(), 0u);
    // A daemon it started would still run in its tree, or have left its mutex or window.
    ASSERT_TRUE(client.wait_tree_end()) << "a process the client started still runs";
    EXPECT_FALSE(daemon_mutex_exists());
    EXPECT_TRUE(daemon_windows().empty());
}

TEST_F(Client, WithoutDaemonStartsOneAndTakesTheScreenshotItself)
{
    AppSettings settings = quiet_lossless_settings();
    settings.general.open_browser = true;
    configure(settings);
    Program client(windows_path(FRAMELOFT_EXE), {});
    ASSERT_TRUE(wait_until([] { return daemon_windows().size() == 1; })) << "no daemon was started";
    EXPECT_NE(window_process(daemon_windows().front()), client.id());
    STEP(screenshot_in(client.id()));
    ASSERT_TRUE(client.wait_end());
    EXPECT_EQ(client.exit_code(), 0u);
    EXPECT_TRUE(browser.wait_for(link_of(1)));
}

// The user's own pipe of the daemon's name: it takes every connection, reads
// what comes and never answers.
class SilentPipe {
public:
    SilentPipe()
        : pipe_(silent_pipe())
        , thread_([this] { serve(); })
    {
    }
    ~SilentPipe()
    {
        stop_ = true;
        // Wakes the waiting ConnectNamedPipe with a connection of our own.
        CloseHandle(CreateFileW(PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        thread_.join();
    }
    bool ok() const { return static_cast<bool>(pipe_); }
    int connections() const { return connections_; }

private:
    static UniqueFile silent_pipe()
    {
        const UniqueLocal descriptor = pipe_security_descriptor();
        SECURITY_ATTRIBUTES security {
            .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = descriptor.get(), .bInheritHandle = FALSE
        };
        return UniqueFile(CreateNamedPipeW(PIPE_NAME, PIPE_ACCESS_DUPLEX,
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1024, 1024, 0, &security));
    }

    void serve()
    {
        while (pipe_ && !stop_) {
            if (!ConnectNamedPipe(pipe_.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
                break;
            ++connections_;
            char byte = 0;
            DWORD read = 0;
            while (!stop_ && ReadFile(pipe_.get(), &byte, 1, &read, nullptr)) { }
            DisconnectNamedPipe(pipe_.get());
        }
    }

    UniqueFile pipe_;
    std::atomic<bool> stop_ { false };
    std::atomic<int> connections_ { 0 };
    std::thread thread_;
};

TEST_F(Client, ADaemonThatNeverAnswersDoesNotHangTheStart)
{
    SilentPipe silent;
    ASSERT_TRUE(silent.ok());
    Program client(windows_path(FRAMELOFT_EXE), {});
    // The version query is given up, and the start goes on to check the configuration.
    const auto box = wait_for_message_box("Frameloft - Setup Required");
    ASSERT_TRUE(box) << "the client hung on the silent pipe";
    EXPECT_GE(silent.connections(), 1);
    dismiss_box(box->window);
    EXPECT_TRUE(client.wait_end());
    EXPECT_TRUE(client.wait_tree_end()) << "a process the client started still runs";
}

TEST_F(Client, WithAnOlderDaemonReplacesItAndTakesTheScreenshotItself)
{
    configure(quiet_lossless_settings());
    STEP(start_old_daemon());
    Program client(windows_path(FRAMELOFT_EXE), {});
    STEP(old_daemon_replaced(client.id()));
    STEP(screenshot_in(client.id()));
    ASSERT_TRUE(client.wait_end());
    EXPECT_EQ(client.exit_code(), 0u);
}

} // namespace
} // namespace frameloft::testing
