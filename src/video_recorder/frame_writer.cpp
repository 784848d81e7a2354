/*
 * Hands frames from the caller to one writer thread through a single slot guarded by mutex_ and
 * changed_. submit fills the slot, run empties it and writes with the lock released, and drain and
 * the destructor wait on the same flags.
 */
#include "video_recorder/frame_writer.hpp"

#include "common/trace.hpp"

namespace frameloft {

FrameWriter::FrameWriter(VideoEncoder& encoder)
    : encoder_(encoder)
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        trace_caught_exception(L"frame writer start");
    }
}

FrameWriter::~FrameWriter()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FrameWriter::submit(std::span<const uint8_t> frame)
{
    ++submitted_;
    if (!thread_.joinable()) {
        write(std::vector<uint8_t>(frame.begin(), frame.end()));
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !has_waiting_; });
    waiting_.assign(frame.begin(), frame.end());
    has_waiting_ = true;
    lock.unlock();
    changed_.notify_all();
}

void FrameWriter::drain()
{
    std::unique_lock lock(mutex_);
    // writing_ covers a frame already taken from the slot but not yet written.
    changed_.wait(lock, [this] { return !has_waiting_ && !writing_; });
}

void FrameWriter::write(const std::vector<uint8_t>& frame)
{
    if (write_frame(encoder_, frame).ok())
        written_.fetch_add(1);
}

void FrameWriter::run() noexcept
{
    std::vector<uint8_t> frame;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return has_waiting_ || stop_; });
        // Stop ends the loop only when the slot is empty, so a frame still waiting is written
        // before the join returns.
        if (!has_waiting_)
            return;
        // Swapping hands the previous frame's buffer back to waiting_, so the assign in submit can
        // reuse its capacity.
        frame.swap(waiting_);
        has_waiting_ = false;
        writing_ = true;
        lock.unlock();
        changed_.notify_all();
        try {
            write(frame);
        } catch (...) {
            trace_caught_exception(L"frame writer");
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace frameloft
