#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace frameloft {

// The percentage the progress window shows before frame `index` of `count` is
// written: 10 + (60 × index) / count, rounded down.
[[nodiscard]] uint32_t gif_encoding_percent(uint64_t index, uint64_t count);

struct GifEncoderOptions {
    // Threads that quantise and LZW-code frames; 0 means one per processor.
    // The bytes of the file do not depend on it.
    unsigned threads = 0;
    // How many bytes of frames may wait uncompressed for a free thread; frames
    // beyond that wait deflated (a screen frame shrinks some twentyfold), so
    // that a long recording whose frames arrive faster than they are encoded
    // does not hold every raw frame. 0 means 256 MiB.
    size_t raw_backlog_bytes = 0;
};

// Builds an endlessly looping GIF89a animation in memory, one frame at a time.
// Each frame gets its own colour table: its exact colours when it has 256 or
// fewer, otherwise 256 colours learnt by NeuQuant from every pixel. Frames are
// encoded on the encoder's threads while later ones are still being added; the
// file is byte for byte the one a single thread would write.
//
// Only the thread that owns the encoder calls its functions.
class GifEncoder {
public:
    explicit GifEncoder(GifEncoderOptions options = {});
    // Stops the threads; frames not yet finished are discarded.
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Queues one opaque frame shown for delay_ms milliseconds (stored in
    // hundredths of a second, rounded down) and returns without waiting for
    // its encoding: it only compares the frame with the one before (a repeat
    // is not encoded again) and, while the threads are behind by more than
    // the backlog, deflates it. The first frame sets the animation's size; an
    // error when a frame is empty, wider or taller than 65535 pixels, not the
    // first frame's size, its delay does not fit, or an earlier frame failed.
    [[nodiscard]] Result<void> add_frame(RgbaImage frame, uint32_t delay_ms);

    // The frames added so far.
    [[nodiscard]] size_t frame_count() const;

    // Waits for every frame and returns the whole file, trailer included.
    // progress(i, n) runs on the calling thread before frame i of the n frames
    // is waited for and written, i from 0 in order. The encoder takes no more
    // frames afterwards.
    [[nodiscard]] Result<std::vector<uint8_t>> finish(
        const std::function<void(size_t index, size_t count)>& progress = {});

private:
    class Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
};

} // namespace frameloft
