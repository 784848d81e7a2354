#include "pulse_server.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "support/wait_until.hpp"

#include <windows.h>

#include <atomic>
#include <chrono>

namespace frameloft::testing {

namespace {

using namespace std::chrono_literals;

// Windows sees the Linux /tmp as Z:\tmp.
std::string windows_path(const std::string& unix_path)
{
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string unique_tmp_name(const char* kind)
{
    static std::atomic<int> counter { 0 };
    return "/tmp/frameloft-pulse-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64())
        + "-" + std::to_string(counter++) + kind;
}

// Runs pulse.sh (a Linux program) and waits for the exit code it leaves in
// a marker file; none when it did not answer within the bound.
std::optional<int> run_script(const std::vector<std::string>& arguments, std::chrono::milliseconds bound)
{
    const std::string marker = unique_tmp_name(".code");
    std::string command = "Z:\\bin\\sh " PULSE_SCRIPT " " + marker;
    for (const std::string& argument : arguments)
        command += " " + argument;
    std::wstring wide = to_wide(command);
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);

    const std::string marker_path = windows_path(marker);
    if (!wait_until([&] { return path_exists(marker_path); }, bound))
        return std::nullopt;
    auto code = read_file(marker_path);
    DeleteFileW(to_wide(marker_path).c_str());
    if (!code || code->empty())
        return std::nullopt;
    return std::atoi(code->c_str());
}

std::string describe(const char* what, std::optional<int> code)
{
    if (!code)
        return std::string(what) + ": no answer from pulse.sh";
    if (*code != 0)
        return std::string(what) + ": pulse.sh exited with " + std::to_string(*code);
    return "";
}

} // namespace

PulseServer::PulseServer()
    : folder_(unique_tmp_name(""))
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
    const std::optional<int> code = run_script({ "start", folder_ }, 30s);
    if (code == 127)
        return "missing";
    return describe("starting PulseAudio", code);
}

PulseServer::Run PulseServer::run_this_program(const std::vector<std::string>& arguments)
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::string output = unique_tmp_name(".out");
    std::vector<std::string> script_arguments { "wine", folder_, output, to_utf8({ program, length }) };
    script_arguments.insert(script_arguments.end(), arguments.begin(), arguments.end());
    Run run;
    // The script ends the program after 150 s; the output is complete once the code is there.
    run.exit_code = run_script(script_arguments, 180s);
    auto text = read_file(windows_path(output));
    run.output = text ? *text : "<no output>";
    DeleteFileW(to_wide(windows_path(output)).c_str());
    return run;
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

std::string wait_for_recording(const std::string& folder)
{
    return describe("waiting for a recording stream", run_script({ "wait-recording", folder }, 30s));
}

std::string suspend_sink(const std::string& folder, bool suspended)
{
    return describe("suspending the sink", run_script({ "suspend", folder, suspended ? "1" : "0" }, 20s));
}

} // namespace frameloft::testing
