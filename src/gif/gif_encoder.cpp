/*
 * Turns a stream of equally sized RGBA frames into one GIF in memory, keeping frame order while
 * frames are encoded on worker threads. add checks each frame and writes the header on the first
 * one. It then either encodes the frame at once, when no thread started, or puts a Job on queue_.
 * serve threads take jobs, encode them and hand the blocks back through done_, and write_finished
 * appends them to out_ strictly by index. A frame equal to its predecessor is never queued: a
 * nullopt entry makes write_finished append last_block_ again. finish waits until written_ reaches
 * added_, joins the threads and adds the trailer, and the first failure a thread records is
 * returned by later add and finish calls.
 */
#include "gif/gif_encoder.hpp"

#include "gif/gif_format.hpp"
#include "png/zlib_codec.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace frameloft {
namespace {

constexpr uint32_t MAX_SIDE = 65535;
// A delay of 655359 ms becomes 65535 hundredths, the largest value the 16-bit delay field holds;
// 655360 would wrap to 0 in the uint16_t cast in add.
constexpr uint32_t MAX_DELAY_MS = 65535 * 10 + 9; // 65535 hundredths after rounding down
constexpr int PACK_LEVEL = 1; // fast: packing only has to beat the capture
// 256 MiB holds 32 raw 1920x1080 frames of 8,294,400 bytes, which total 265,420,800 bytes; a 33rd
// would pass the limit and be deflated instead.
constexpr size_t DEFAULT_RAW_BACKLOG_BYTES = size_t(256) << 20;

std::string size_text(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// One frame waiting for a thread: raw, or deflated while the threads are behind.
struct Job {
    size_t index = 0;
    uint16_t delay = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::shared_ptr<const RgbaImage> frame;
    std::vector<uint8_t> packed;
};

} // namespace

// Maps frame progress onto 10 to 70 percent: frame 3 of 12 gives 10 + 180 / 12 = 25, and an empty
// animation reports 10 rather than dividing by zero.
uint32_t gif_encoding_percent(uint64_t index, uint64_t count)
{
    return count == 0 ? 10 : uint32_t(10 + (60 * index) / count);
}

class GifEncoder::Pipeline {
public:
    // hardware_concurrency may report 0, so the max keeps at least one thread.
    explicit Pipeline(GifEncoderOptions options)
        : thread_count_(options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency()))
        , raw_backlog_bytes_(options.raw_backlog_bytes ? options.raw_backlog_bytes : DEFAULT_RAW_BACKLOG_BYTES)
    {
    }

    // Joins any threads still running; jobs left on the queue are dropped, because serve checks
    // stopping_ before it looks at the queue.
    ~Pipeline() { stop(); }

    Result<void> add(RgbaImage frame, uint32_t delay_ms)
    {
        if (auto checked = check(frame, delay_ms); !checked)
            return checked;
        // Rounds down, so 45 ms becomes 4 hundredths and 9 ms becomes 0; check has already bounded
        // delay_ms, so the cast cannot wrap.
        const uint16_t delay = uint16_t(delay_ms / 10);
        auto shared = std::make_shared<const RgbaImage>(std::move(frame));
        // The first accepted frame fixes width_ and height_, which check compares later frames
        // with, writes the header and starts the threads.
        if (added_ == 0)
            start(*shared);
        // A still screen repeats its frame: the same pixels and delay encode
        // to the same bytes, so the block written last is written again.
        const bool repeat = previous_ && delay == previous_delay_ && previous_->pixels == shared->pixels;
        previous_ = shared;
        previous_delay_ = delay;
        Job job { added_, delay, shared->width, shared->height, std::move(shared), {} };
        // With no thread started, the frame is encoded on the caller's thread and out_ grows at
        // once.
        if (threads_.empty()) {
            ++added_;
            encode_here(job, repeat);
            return {};
        }

        std::unique_lock lock(mutex_);
        // After a failure no frame is accepted and added_ stays unchanged.
        if (failure_)
            return *failure_;
        ++added_;
        // The repeat goes straight to done_ without a thread; write_finished appends it once every
        // earlier frame is written, when last_block_ holds the frame before it.
        if (repeat) {
            done_.emplace(job.index, std::nullopt);
            write_finished();
            lock.unlock();
            frame_done_.notify_all();
            return {};
        }
        const size_t frame_bytes = job.frame->pixels.size();
        // Only raw frames on the queue count against the limit. Past it, this frame is deflated
        // outside the lock, so threads keep taking jobs meanwhile and only its compressed bytes
        // wait.
        if (raw_waiting_bytes_ + frame_bytes > raw_backlog_bytes_) {
            lock.unlock();
            if (auto packed = pack(job); !packed)
                return packed;
            lock.lock();
        } else {
            raw_waiting_bytes_ += frame_bytes;
        }
        queue_.push_back(std::move(job));
        lock.unlock();
        work_ready_.notify_one();
        return {};
    }

    size_t count() const { return added_; }

    Result<std::vector<uint8_t>> finish(const std::function<void(size_t, size_t)>& progress)
    {
        // Only the first call goes on; finished_ also makes check refuse any later frame.
        if (finished_)
            return Error("The GIF is already finished");
        finished_ = true;
        // Drops the encoder's own reference to the last frame so its pixels can go once its job is
        // done.
        previous_.reset();
        // With no frame, start never ran, so a 0x0 header is written here and the file is just
        // header and trailer.
        if (added_ == 0)
            append_gif_header(0, 0, out_);
        for (size_t i = 0; i < added_; ++i) {
            if (progress)
                progress(i, added_);
            std::unique_lock lock(mutex_);
            // Blocks until frame i is in out_ or a thread has failed; on the no-thread path
            // written_ already equals added_, so nothing waits.
            frame_done_.wait(lock, [&] { return written_ > i || failure_; });
            if (failure_)
                return *failure_;
        }
        stop();
        out_.push_back(GIF_TRAILER);
        return std::move(out_);
    }

private:
    Result<void> check(const RgbaImage& frame, uint32_t delay_ms) const
    {
        if (finished_)
            return Error("The GIF is already finished");
        if (frame.width == 0 || frame.height == 0)
            return Error("The frame has no pixels");
        if (frame.pixels.size() != uint64_t { frame.width } * frame.height * 4)
            return Error("The frame's pixels do not fill its size");
        if (frame.width > MAX_SIDE || frame.height > MAX_SIDE)
            return Error("The frame of " + size_text(frame.width, frame.height)
                + " pixels is larger than a GIF allows (65535x65535)");
        if (added_ > 0 && (frame.width != width_ || frame.height != height_))
            return Error("The frame of " + size_text(frame.width, frame.height)
                + " pixels differs from the animation's " + size_text(width_, height_));
        if (delay_ms > MAX_DELAY_MS)
            return Error("The frame delay of " + std::to_string(delay_ms) + " ms is longer than a GIF allows");
        return {};
    }

    // Writes the header and starts the threads; with no thread the caller
    // encodes each frame as it comes.
    void start(const RgbaImage& first)
    {
        width_ = first.width;
        height_ = first.height;
        append_gif_header(uint16_t(width_), uint16_t(height_), out_);
        try {
            // A system_error while creating a thread ends the loop; the threads already started
            // keep serving, and with none, add encodes on the caller's thread.
            for (unsigned i = 0; i < thread_count_; ++i)
                threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // Fewer threads, or the caller's alone.
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex so a thread between its predicate check and its wait cannot miss
            // the notify.
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    Result<void> pack(Job& job)
    {
        // The compressor is made the first time a frame must be held back, then reused.
        if (!packer_)
            packer_.emplace(PACK_LEVEL);
        auto packed = packer_->compress(job.frame->pixels);
        if (!packed)
            return std::move(packed).error().context("Failed to hold a waiting frame");
        job.packed.assign(packed->begin(), packed->end()); // without the room for the worst case
        // An empty frame pointer is how serve tells a deflated job from a raw one.
        job.frame.reset();
        return {};
    }

    void encode_here(const Job& job, bool repeat)
    {
        // For a repeat, last_block_ still holds the previous frame's bytes and is appended as is.
        if (!repeat) {
            last_block_.clear();
            append_gif_frame(*job.frame, job.delay, last_block_);
        }
        out_.insert(out_.end(), last_block_.begin(), last_block_.end());
        ++written_;
    }

    // Thread entry: no exception leaves it; a failure ends the encoding.
    void serve()
    {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // stopping_ is tested first, so once stop is called no queued job is taken.
                work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
                // Only raw jobs were counted in raw_waiting_bytes_; deflated ones never were.
                if (job.frame)
                    raw_waiting_bytes_ -= job.frame->pixels.size();
            }
            try {
                std::vector<uint8_t> block;
                // A deflated job is inflated back to width × height × 4 bytes before encoding; a
                // raw one passes through.
                if (auto unpacked = unpack(job); !unpacked) {
                    fail(std::move(unpacked).error());
                    // The thread keeps serving after a failure; add and finish report failure_
                    // from then on.
                    continue;
                }
                append_gif_frame(*job.frame, job.delay, block);
                const size_t index = job.index;
                job = {}; // the frame's memory goes as soon as it is encoded
                deliver(index, std::move(block));
            } catch (const std::bad_alloc&) {
                fail(Error("Out of memory"));
            } catch (...) {
                fail(Error("Failed to encode a frame"));
            }
        }
    }

    void fail(Error error)
    {
        {
            std::lock_guard lock(mutex_);
            // Only the first error is kept; the notify wakes finish so it returns that error
            // instead of waiting.
            if (!failure_)
                failure_ = std::move(error);
        }
        frame_done_.notify_all();
    }

    static Result<void> unpack(Job& job)
    {
        if (job.frame)
            return {};
        auto pixels = zlib_decompress(job.packed, uint64_t { job.width } * job.height * 4);
        if (!pixels)
            return std::move(pixels).error().context("Failed to take back a waiting frame");
        job.frame = std::make_shared<const RgbaImage>(RgbaImage { job.width, job.height, std::move(*pixels) });
        job.packed = {};
        return {};
    }

    void deliver(size_t index, std::vector<uint8_t> block)
    {
        {
            std::lock_guard lock(mutex_);
            done_.emplace(index, std::move(block));
            write_finished();
        }
        frame_done_.notify_all();
    }

    // Writes the finished frames that are next in order; a frame that finished
    // early waits in done_ until those before it are written. Called with the
    // mutex held.
    void write_finished()
    {
        // If frames 2 and 3 finish before frame 1 while written_ is 1, they wait here; when 1
        // arrives the loop writes 1, 2 and 3 and leaves written_ at 4.
        for (auto next = done_.find(written_); next != done_.end(); next = done_.find(written_)) {
            if (next->second)
                last_block_ = std::move(*next->second);
            out_.insert(out_.end(), last_block_.begin(), last_block_.end());
            done_.erase(next);
            ++written_;
        }
    }

    const unsigned thread_count_;
    const size_t raw_backlog_bytes_;
    // Touched by the owner's thread only.
    size_t added_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool finished_ = false;
    std::optional<ZlibCompressor> packer_;
    std::shared_ptr<const RgbaImage> previous_;
    uint16_t previous_delay_ = 0;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable frame_done_;
    // Guarded by mutex_ while threads run.
    std::deque<Job> queue_;
    // Raw pixel bytes now on queue_: add raises it, and serve lowers it when it takes a raw job.
    size_t raw_waiting_bytes_ = 0;
    std::map<size_t, std::optional<std::vector<uint8_t>>> done_; // nullopt: the block before it again
    // The most recently written block, kept so a repeat can be appended again.
    std::vector<uint8_t> last_block_;
    // Index of the next frame to append, which equals the number of frames already in out_.
    size_t written_ = 0;
    std::vector<uint8_t> out_;
    std::optional<Error> failure_;
    bool stopping_ = false;
};

GifEncoder::GifEncoder(GifEncoderOptions options)
    : pipeline_(std::make_unique<Pipeline>(options))
{
}

GifEncoder::~GifEncoder() = default;

Result<void> GifEncoder::add_frame(RgbaImage frame, uint32_t delay_ms)
{
    return pipeline_->add(std::move(frame), delay_ms);
}

size_t GifEncoder::frame_count() const
{
    return pipeline_->count();
}

Result<std::vector<uint8_t>> GifEncoder::finish(const std::function<void(size_t index, size_t count)>& progress)
{
    return pipeline_->finish(progress);
}

} // namespace frameloft
