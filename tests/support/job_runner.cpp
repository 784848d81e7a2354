// Runs a program in a job object of its own and passes its exit code through
// (one above 255 as 255):
//
//   job_runner.exe PROGRAM [ARGUMENTS...]
//
// Every process the program starts (a daemon, a peer, a settings program, a
// tool) joins the job. The job ends its processes when its last handle goes
// (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), and this process holds the only one:
// however this process ends (the program returned, or scripts/wine-run.sh
// stopped it), the program's whole process tree ends with it, and nothing else
// of the Wine server that every test shares.
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "support/start_process.hpp"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>

namespace frameloft {
namespace {

// This program's command line after its own name: the program to run and its
// arguments, quoted as they were given.
const wchar_t* program_command_line()
{
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && !std::iswspace(*line))
            ++line;
    }
    while (std::iswspace(*line))
        ++line;
    return line;
}

UniqueHandle job_that_ends_with_its_handle()
{
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

int fail(const char* what)
{
    std::fprintf(stderr, "job_runner: %s failed (error %lu)\n", what, GetLastError());
    return 125;
}

// A Linux exit status holds 8 bits: a Windows code above 255 would arrive cut
// (0xC0000005 as 5; 256 as 0, a success, where Wine does not turn it into 1).
// Such a code is shown whole and passed on as 255.
int exit_code_for_linux(DWORD code)
{
    if (code <= 255)
        return static_cast<int>(code);
    std::fprintf(stderr, "job_runner: the program ended with exit code %lu (0x%08lX)\n", code, code);
    return 255;
}

constexpr const wchar_t* START_DESKTOP = L"--start-desktop";

// The desktop window's process (explorer.exe /desktop), which the first window
// of a Wine server starts, serves every program: a short-lived copy of this
// program starts it, if it is not running yet, before the job exists, so that
// it stays out of the job. This process does not join the desktop itself: a
// thread there that pumps no messages while it waits holds up the programs
// that wait for every window's answer.
void start_desktop_outside_the_job()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string program = to_utf8(std::wstring_view(self, length));
    const auto started = testing::start_process(program, "\"" + program + "\" " + to_utf8(START_DESKTOP));
    if (!started) {
        std::fprintf(stderr, "job_runner: the desktop was not started: %s\n", started.error().text().c_str());
        return;
    }
    WaitForSingleObject(started->process.get(), INFINITE);
}

int run()
{
    if (std::wstring(program_command_line()) == START_DESKTOP) {
        GetDesktopWindow();
        return 0;
    }
    start_desktop_outside_the_job();

    UniqueHandle job = job_that_ends_with_its_handle();
    if (!job)
        return fail("making the job");
    const std::string command_line = to_utf8(program_command_line());
    if (command_line.empty()) {
        std::fprintf(stderr, "usage: job_runner PROGRAM [ARGUMENTS...]\n");
        return 125;
    }
    // The program is put into the job before it runs its first instruction.
    const auto started
        = testing::start_process("", command_line, { .creation_flags = CREATE_SUSPENDED, .inherit_handles = true });
    if (!started) {
        std::fprintf(stderr, "job_runner: %s\n", started.error().text().c_str());
        return 125;
    }
    const HANDLE process = started->process.get();
    if (!AssignProcessToJobObject(job.get(), process)) {
        TerminateProcess(process, 125);
        return fail("putting the program into the job");
    }
    ResumeThread(started->thread.get());
    WaitForSingleObject(process, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(process, &code);
    return exit_code_for_linux(code);
}

} // namespace
} // namespace frameloft

int main()
{
    return frameloft::run();
}
