#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// How a second copy of the test program ended: no exit code when it did not end.
struct ProgramRun {
    std::optional<int> exit_code;
    std::string output;
};

// A private PulseAudio server (a null sink whose monitor is the default
// source) that this process started through pulse.sh; stopped, and its folder
// under /tmp removed, when the value goes.
//
// Wine's sound driver finds a server only through the Linux environment that a
// program starts with, so the sound tests run in a second copy of the test
// program that pulse.sh starts with the server in its environment.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // "" once the server answers; otherwise what went wrong, the script's
    // own words among it (a missing program is such a failure too: the
    // machine's setup installs them).
    [[nodiscard]] std::string start();

    // Runs this test program with the arguments and the server in its
    // environment, waits for it to end and returns its exit code and output.
    [[nodiscard]] ProgramRun run_this_program(const std::vector<std::string>& arguments);

private:
    std::string folder_;
    bool started_ = false;
};

// Runs this test program with the arguments where no sound server can be
// found, waits for it to end and returns its exit code and output.
[[nodiscard]] ProgramRun run_this_program_without_server(const std::vector<std::string>& arguments);

// Shows the output of a second copy of the test program and checks that it
// ended with every one of its `count` tests passed: none skipped, none
// failed, none missing.
void expect_every_test_passed(const ProgramRun& run, int count);

// The server's folder when this program runs under a PulseServer, else "".
std::string pulse_folder_of_this_run();

// Plays a tone into the sink of the server in `folder` and returns once it has
// played: "" on success, else what went wrong.
[[nodiscard]] std::string play_tone(const std::string& folder, int hz, double seconds);

// Plays the tone of tone_stretches.hpp into the sink of the server in
// `folder` while the test goes on, and notes when it was started, when the
// sink's monitor first heard it and when it had played to its end.
class PlayedTone {
public:
    using Clock = std::chrono::steady_clock;

    PlayedTone(const std::string& folder, double seconds);

    // Each returns once it happened: "" on success, else what went wrong.
    [[nodiscard]] std::string wait_heard();
    [[nodiscard]] std::string wait_end();

    Clock::time_point started() const { return started_; }
    Clock::time_point heard() const { return heard_; }
    Clock::time_point ended() const { return ended_; }

private:
    std::string folder_;
    Clock::time_point started_;
    std::future<std::string> tone_;
    Clock::time_point heard_;
    Clock::time_point ended_;
};

// Returns once a program records from the server in `folder`, its stream started.
[[nodiscard]] std::string wait_for_recording(const std::string& folder);

// Returns once a program plays into the sink of the server in `folder`, its
// stream started (a suspended sink holds the sound back).
[[nodiscard]] std::string wait_for_playback(const std::string& folder);

// Returns once the sink of the server in `folder` plays a loud sound, as its
// monitor hears it.
[[nodiscard]] std::string wait_for_sound(const std::string& folder);

// Suspends the sink (its monitor then delivers nothing) or resumes it.
[[nodiscard]] std::string suspend_sink(const std::string& folder, bool suspended);

// Suspends the sink for about `seconds` and resumes it: a gap in what its
// monitor delivers.
[[nodiscard]] std::string suspend_sink_for(const std::string& folder, double seconds);

} // namespace frameloft::testing
