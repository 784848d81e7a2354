#pragma once

#include "video_encoder/video_encoder.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace frameloft {

// Writes frames to the encoder's input on a thread of its own, so that
// grabbing the next frame overlaps with ffmpeg.exe taking this one: under
// Wine each costs about as much as the other. At most one frame waits while
// one is being written; a frame whose write fails is lost and not counted.
class FrameWriter {
public:
    explicit FrameWriter(VideoEncoder& encoder);
    // Waits for the frames handed over; the encoder is then the caller's again.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Copies the frame and hands it over, first waiting while one still waits.
    // Without a thread of its own it writes the frame itself.
    void submit(std::span<const uint8_t> frame);

    // Waits until every frame handed over has been written (or has failed).
    void drain();

    // Frames handed over, and frames written whole.
    uint64_t submitted() const { return submitted_; }
    uint64_t written() const { return written_.load(); }

private:
    void run() noexcept;
    void write(const std::vector<uint8_t>& frame);

    VideoEncoder& encoder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> waiting_;
    bool has_waiting_ = false;
    bool writing_ = false;
    bool stop_ = false;
    uint64_t submitted_ = 0;
    std::atomic<uint64_t> written_ { 0 };
    std::thread thread_;
};

} // namespace frameloft
