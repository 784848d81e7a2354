/*
 * Starts child processes whose standard streams are named pipes, writes to their input and waits
 * for them, with every wait limited by a deadline. Each pipe has an overlapped, non-inheritable
 * parent end and a synchronous, inheritable child end. Spawns run under a lock so that concurrent
 * spawns do not pick up each other's child ends, which are held only by locals of
 * spawn_piped_process. wait_piped_process first drains standard error until the writer closes it,
 * then waits for exit, and terminates the child once the shared deadline passes.
 * write_to_piped_process feeds the input pipe in chunks under its own deadline.
 */
#include "video_encoder/piped_process.hpp"

#include "common/child_process.hpp"
#include "common/command_line.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace frameloft {

namespace {

using Clock = std::chrono::steady_clock;

// The child's standard error may be left unread for a whole recording, so its
// pipe holds plenty before ffmpeg.exe would block on it.
constexpr DWORD ERROR_PIPE_BUFFER = 1 << 20;
// The input pipe buffers 64 KiB, so a frame larger than that finishes writing only as the child
// reads it; this is why writes wait on an event.
constexpr DWORD INPUT_PIPE_BUFFER = 1 << 16;
// After the child has ended, how long its output may still take to drain (only
// a grandchild holding the pipe would make it wait this long).
constexpr DWORD DRAIN_GRACE_MS = 2000;
// How long to wait for a terminated child to be gone; the result of that wait is not checked.
constexpr DWORD TERMINATE_WAIT_MS = 10000;

// Spawns are serialised so that the inheritable ends made for one child are
// never inherited by another one started at the same moment.
std::mutex spawn_lock;
// Combined with the process id, this counter gives each pipe its own name.
// FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail rather than join a pipe that already has that
// name.
std::atomic<unsigned> pipe_counter { 0 };

// Used only for the child pipe ends and the null device, which are the handles the child must
// inherit.
SECURITY_ATTRIBUTES inheritable()
{
    return { .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE };
}

// Rounds up, so a deadline 1500.2 ms away gives 1501 and a sub-millisecond remainder still waits 1
// ms. A passed deadline gives 0, which polls. The cap at INFINITE - 1 keeps a huge bound from
// becoming an endless wait.
DWORD remaining_ms(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

// For example, 120000 ms gives "120 s" and 1500 ms gives "1500 ms".
std::string seconds_text(std::chrono::milliseconds bound)
{
    const auto ms = bound.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

// A pipe whose parent end is overlapped (so every wait on it can be bounded)
// and not inheritable, and whose child end is synchronous and inheritable.
struct PipePair {
    UniqueFile parent;
    UniqueFile child;
};

// When the child reads, the parent end is outbound with a 64 KiB write buffer; otherwise it is
// inbound with a 1 MiB read buffer. With a single instance, the CreateFileW right after this
// connects to exactly this pipe. The child end gets only its data direction plus attribute access.
Result<PipePair> make_pipe(bool child_reads)
{
    const std::wstring name = L"\\\\.\\pipe\\frameloft-ffmpeg-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++pipe_counter);
    const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    const DWORD out_size = child_reads ? INPUT_PIPE_BUFFER : 0;
    const DWORD in_size = child_reads ? 0 : ERROR_PIPE_BUFFER;
    PipePair pipe;
    pipe.parent.reset(CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, out_size, in_size, 0,
        nullptr));
    if (!pipe.parent)
        return last_error();
    SECURITY_ATTRIBUTES attributes = inheritable();
    const DWORD access = child_reads ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    pipe.child.reset(CreateFileW(name.c_str(), access, 0, &attributes, OPEN_EXISTING, 0, nullptr));
    if (!pipe.child)
        return last_error();
    return pipe;
}

// NUL is opened for reading and writing, and is inheritable, so one handle can stand in for any
// stream that is not piped.
Result<UniqueFile> open_null_device()
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    UniqueFile device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
        OPEN_EXISTING, 0, nullptr));
    if (!device)
        return last_error();
    return device;
}

// Cancels a pending overlapped operation and waits until the system no longer
// uses its OVERLAPPED and buffer.
void cancel_io(HANDLE file, OVERLAPPED& overlapped)
{
    // The result of CancelIoEx is ignored. If the operation had already finished, the blocking
    // GetOverlappedResult returns at once, and in every case it keeps the stack buffer in use
    // until the system is done with it.
    CancelIoEx(file, &overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(file, &overlapped, &ignored, TRUE);
}

enum class Drain { Ended, TimedOut };

// Reads the child's standard error to its end while watching the process.
Result<Drain> drain_error_output(PipedProcess& child, Clock::time_point deadline, std::string& output)
{
    // A manual-reset event, initially unsignalled. Each overlapped ReadFile that names it resets
    // it when the read starts.
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return last_error();
    const HANDLE pipe = child.error_output.get();
    // The event is at index 0 and the process at index 1. Once the process has ended, only the
    // event is waited on, because the signalled process handle would otherwise wake every wait at
    // once.
    const HANDLE handles[] = { event.get(), child.process.get() };
    bool process_ended = false;
    char buffer[4096];
    // Reads until the writer closes (ERROR_BROKEN_PIPE), the wait times out, or an error occurs. A
    // read that completes at once skips the wait and goes straight to GetOverlappedResult.
    for (;;) {
        OVERLAPPED overlapped { .hEvent = event.get() };
        if (!ReadFile(pipe, buffer, sizeof buffer, nullptr, &overlapped)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE)
                return Drain::Ended;
            if (code != ERROR_IO_PENDING)
                return system_error(code);
            for (;;) {
                // Before the child ends, the wait runs up to the deadline. After it ends, the wait
                // is at most DRAIN_GRACE_MS and still never past the deadline; for example, 500 ms
                // left gives min(500, 2000) = 500.
                const DWORD wait
                    = process_ended ? std::min(remaining_ms(deadline), DRAIN_GRACE_MS) : remaining_ms(deadline);
                const DWORD woke = WaitForMultipleObjects(process_ended ? 1 : 2, handles, FALSE, wait);
                if (woke == WAIT_OBJECT_0)
                    break;
                if (woke == WAIT_OBJECT_0 + 1) {
                    process_ended = true;
                    continue;
                }
                // The error code is taken before cancel_io, which may overwrite it. It is used
                // only when the wait itself failed.
                const DWORD failure = GetLastError();
                cancel_io(pipe, overlapped);
                // A timeout after the child has ended keeps the output so far and counts as Ended,
                // so wait_piped_process goes on to read the exit code. A timeout before that leads
                // to termination.
                if (woke == WAIT_TIMEOUT)
                    return process_ended ? Drain::Ended : Drain::TimedOut;
                return system_error(failure);
            }
        }
        DWORD got = 0;
        // FALSE is enough here because the read either completed at once or its event has
        // signalled.
        if (!GetOverlappedResult(pipe, &overlapped, &got, FALSE)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE)
                return Drain::Ended;
            return system_error(code);
        }
        output.append(buffer, got);
    }
}

} // namespace

Result<SpawnedProcess> spawn_piped_process(
    const std::string& program, const std::vector<std::string>& arguments, ProcessPipes streams)
{
    // The lock is held through process creation so that handle inheritance picks up only this
    // call's child ends.
    const std::lock_guard lock(spawn_lock);
    Result<UniqueFile> null_device = open_null_device();
    if (!null_device)
        return std::move(null_device).error();
    PipePair input;
    PipePair error;
    if (streams.input_pipe) {
        Result<PipePair> made = make_pipe(true);
        if (!made)
            return std::move(made).error().context("Failed to open ffmpeg stdin pipe");
        input = std::move(*made);
    }
    if (streams.error_pipe) {
        Result<PipePair> made = make_pipe(false);
        if (!made)
            return std::move(made).error();
        error = std::move(*made);
    }
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Each stream that is not piped gets NUL. Standard output always goes to NUL, so the child's
    // normal output is discarded.
    startup.hStdInput = input.child ? input.child.get() : null_device->get();
    startup.hStdOutput = null_device->get();
    startup.hStdError = error.child ? error.child.get() : null_device->get();

    const std::wstring application = to_wide(program);
    // Kept as a writable wstring because CreateProcessW may modify its command line buffer.
    std::wstring command_line = to_wide(join_command_line(program, arguments));
    PROCESS_INFORMATION started {};
    // Inheritance is requested so the child gets its stream ends, and CREATE_NO_WINDOW keeps a
    // console window from appearing.
    if (!create_process(application.c_str(), command_line.data(), TRUE, CREATE_NO_WINDOW, nullptr, startup, started))
        return last_error();
    SpawnedProcess spawned;
    spawned.child.process.reset(started.hProcess);
    spawned.child.thread.reset(started.hThread);
    // Only the parent ends leave this function. The child ends stay in the input and error locals.
    spawned.child.error_output = std::move(error.parent);
    spawned.input = std::move(input.parent);
    return spawned;
}

Result<PipedExit> wait_piped_process(PipedProcess& child, std::chrono::milliseconds bound)
{
    // One deadline covers both the drain and the exit wait, so a 120 s bound is the total, not a
    // per-stage limit.
    const auto deadline = Clock::now() + bound;
    PipedExit exit;
    bool in_time = true;
    if (child.error_output) {
        Result<Drain> drained = drain_error_output(child, deadline, exit.error_output);
        if (!drained)
            return std::move(drained).error();
        in_time = *drained == Drain::Ended;
    }
    // Reached when the drain ended, either because the pipe broke or because the grace time ran
    // out after exit, or when there was no pipe. The wait then gets whatever time remains.
    if (in_time) {
        const DWORD woke = WaitForSingleObject(child.process.get(), remaining_ms(deadline));
        if (woke == WAIT_FAILED)
            return last_error();
        in_time = woke == WAIT_OBJECT_0;
    }
    if (!in_time) {
        // For example, a bound of 120000 ms gives "ffmpeg.exe did not end within 120 s and was
        // stopped".
        TerminateProcess(child.process.get(), 1);
        WaitForSingleObject(child.process.get(), TERMINATE_WAIT_MS);
        return Error("ffmpeg.exe did not end within " + seconds_text(bound) + " and was stopped");
    }
    if (!GetExitCodeProcess(child.process.get(), &exit.exit_code))
        return last_error();
    return exit;
}

Result<void> write_to_piped_process(HANDLE pipe, std::span<const uint8_t> bytes, std::chrono::milliseconds bound)
{
    // The deadline covers the whole span, not each chunk separately.
    const auto deadline = Clock::now() + bound;
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return last_error();
    while (!bytes.empty()) {
        OVERLAPPED overlapped { .hEvent = event.get() };
        // Chunks are capped at 1 GiB so the length fits a DWORD. A 1920 × 1080 × 4 frame (8 294
        // 400 bytes) goes in a single call.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(pipe, bytes.data(), chunk, nullptr, &overlapped)) {
            const DWORD code = GetLastError();
            if (code != ERROR_IO_PENDING)
                return system_error(code);
            const DWORD woke = WaitForSingleObject(event.get(), remaining_ms(deadline));
            // Any wake other than the event, whether a timeout or a failure, cancels the pending
            // write and waits until the system has released the buffer.
            if (woke != WAIT_OBJECT_0) {
                const DWORD failure = GetLastError();
                cancel_io(pipe, overlapped);
                if (woke == WAIT_TIMEOUT)
                    return Error("ffmpeg.exe did not take its input within " + seconds_text(bound));
                return system_error(failure);
            }
        }
        DWORD written = 0;
        if (!GetOverlappedResult(pipe, &overlapped, &written, FALSE))
            return last_error();
        // Zero bytes written would make the loop spin forever without progress, so it is treated
        // as a failure.
        if (written == 0)
            return Error("ffmpeg.exe took no byte of its input");
        // A partial write advances the span, and the loop writes the rest.
        bytes = bytes.subspan(written);
    }
    return {};
}

} // namespace frameloft
