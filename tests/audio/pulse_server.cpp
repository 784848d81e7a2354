#include "pulse_server.hpp"

#include "common/utf.hpp"
#include "support/linux_command.hpp"
#include "tone_stretches.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace frameloft::testing {

namespace {

using namespace std::chrono_literals;

std::string unique_tmp_name()
{
    static std::atomic<int> counter { 0 };
    return "/tmp/frameloft-pulse-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64())
        + "-" + std::to_string(counter++);
}

// Runs pulse.sh (a Linux program) and waits for it to end; none when it did
// not answer within the bound.
std::optional<LinuxRun> run_script_with_output(
    const std::vector<std::string>& arguments, std::chrono::milliseconds bound)
{
    std::vector<std::string> words { "/bin/sh", PULSE_SCRIPT };
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_linux(words, bound);
}

std::optional<int> run_script(const std::vector<std::string>& arguments, std::chrono::milliseconds bound)
{
    const std::optional<LinuxRun> run = run_script_with_output(arguments, bound);
    if (!run)
        return std::nullopt;
    return run->exit_code;
}

std::string describe(const char* what, std::optional<int> code)
{
    if (!code)
        return std::string(what) + ": no answer from pulse.sh";
    if (*code != 0)
        return std::string(what) + ": pulse.sh exited with " + std::to_string(*code);
    return "";
}

// Runs this test program through pulse.sh, which ends it after 150 s.
ProgramRun run_this_program_through(
    const std::string& verb, const std::string& folder, const std::vector<std::string>& arguments)
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::vector<std::string> script_arguments { verb, folder, to_utf8({ program, length }) };
    script_arguments.insert(script_arguments.end(), arguments.begin(), arguments.end());
    const std::optional<LinuxRun> ended = run_script_with_output(script_arguments, 180s);
    if (!ended)
        return { std::nullopt, "<no output>" };
    return { ended->exit_code, ended->output };
}

} // namespace

PulseServer::PulseServer()
    : folder_(unique_tmp_name())
{
}

PulseServer::~PulseServer()
{
    if (started_)
        (void)run_script({ "stop", folder_ }, 20s);
}

std::string PulseServer::start()
{
    started_ = true;
    const std::optional<LinuxRun> run = run_script_with_output({ "start", folder_ }, 30s);
    const std::string failure = describe("starting PulseAudio", run ? std::optional(run->exit_code) : std::nullopt);
    return failure.empty() || !run ? failure : failure + ": " + run->output;
}

ProgramRun PulseServer::run_this_program(const std::vector<std::string>& arguments)
{
    return run_this_program_through("wine", folder_, arguments);
}

ProgramRun run_this_program_without_server(const std::vector<std::string>& arguments)
{
    return run_this_program_through("wine-without-server", unique_tmp_name(), arguments);
}

std::string pulse_folder_of_this_run()
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"FRAMELOFT_TEST_PULSE_DIR", buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "";
    return to_utf8({ buffer, length });
}

std::string play_tone(const std::string& folder, int hz, double seconds)
{
    return describe("playing a tone", run_script({ "play", folder, std::to_string(hz), std::to_string(seconds) }, 60s));
}

PlayedTone::PlayedTone(const std::string& folder, double seconds)
    : folder_(folder)
    , started_(Clock::now())
    , tone_(std::async(std::launch::async, [folder, seconds] { return play_tone(folder, TONE_HZ, seconds); }))
{
}

std::string PlayedTone::wait_heard()
{
    std::string failure = wait_for_sound(folder_);
    heard_ = Clock::now();
    return failure;
}

std::string PlayedTone::wait_end()
{
    std::string failure = tone_.get();
    ended_ = Clock::now();
    return failure;
}

std::string wait_for_recording(const std::string& folder)
{
    return describe("waiting for a recording stream", run_script({ "wait-recording", folder }, 30s));
}

std::string wait_for_playback(const std::string& folder)
{
    return describe("waiting for a playback stream", run_script({ "wait-playing", folder }, 30s));
}

std::string wait_for_sound(const std::string& folder)
{
    return describe("waiting for a sound", run_script({ "wait-audible", folder }, 30s));
}

std::string suspend_sink(const std::string& folder, bool suspended)
{
    return describe("suspending the sink", run_script({ "suspend", folder, suspended ? "1" : "0" }, 20s));
}

std::string suspend_sink_for(const std::string& folder, double seconds)
{
    return describe("suspending the sink for a while", run_script({ "gap", folder, std::to_string(seconds) }, 20s));
}

void expect_every_test_passed(const ProgramRun& run, int count)
{
    std::printf("%s\n", run.output.c_str());
    ASSERT_TRUE(run.exit_code.has_value()) << "the second copy of the program did not end";
    EXPECT_EQ(*run.exit_code, 0);
    const std::string passed = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(run.output.find(passed), std::string::npos) << passed;
    EXPECT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos);
    EXPECT_EQ(run.output.find("[  FAILED  ]"), std::string::npos);
}

} // namespace frameloft::testing
