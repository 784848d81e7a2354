#include "ipc/pipe_thread.hpp"

#include "ipc/pipe_client.hpp"
#include "ipc/pipe_server.hpp"

namespace frameloft {
namespace {

constexpr DWORD PIPE_THREAD_END_TIMEOUT_MS = 1000;

} // namespace

PipeThread::PipeThread(HWND window, UniqueFile pipe)
    : ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    , thread_([window, pipe = std::move(pipe), ended = ended_.get()]() mutable {
        pipe_server_thread(window, std::move(pipe));
        SetEvent(ended);
    })
{
}

PipeThread::~PipeThread()
{
    if (thread_.joinable())
        let_go();
}

void PipeThread::let_go()
{
    thread_.detach();
    // The thread still sets the event when it ends, so it must stay valid.
    ended_.release();
}

bool PipeThread::has_ended() const
{
    return WaitForSingleObject(ended_.get(), 0) == WAIT_OBJECT_0;
}

void PipeThread::end()
{
    if (!thread_.joinable())
        return;
    if (!has_ended()) {
        // Closed again at once: waking the wait is all it is for.
        const UniqueFile wake = connect_pipe();
    }
    if (WaitForSingleObject(ended_.get(), PIPE_THREAD_END_TIMEOUT_MS) == WAIT_OBJECT_0)
        thread_.join();
    else
        let_go();
}

} // namespace frameloft
