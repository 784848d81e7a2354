#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace frameloft {

struct GdiCalls;

// The frame source of a recording: keeps its device contexts and a 32-bit DIB
// section of the output size for its whole life, so each frame costs one blit.
class FrameGrabber {
public:
    // Every size must be positive; a smaller output size is scaled with HALFTONE.
    [[nodiscard]] static Result<FrameGrabber> create(
        int32_t x, int32_t y, int32_t source_width, int32_t source_height, int32_t output_width, int32_t output_height);
    // The same through the given GDI calls (capture/gdi_calls.hpp).
    [[nodiscard]] static Result<FrameGrabber> create(int32_t x, int32_t y, int32_t source_width, int32_t source_height,
        int32_t output_width, int32_t output_height, const GdiCalls& gdi);

    FrameGrabber(FrameGrabber&&) noexcept;
    FrameGrabber& operator=(FrameGrabber&&) noexcept;
    ~FrameGrabber();

    // BGRA rows, top to bottom; a view of the DIB section that the next grab overwrites.
    [[nodiscard]] Result<std::span<const uint8_t>> grab_frame();

    // An owned, opaque RGBA copy of the next frame.
    [[nodiscard]] Result<RgbaImage> grab_frame_rgba();

    // The memory DC's stretch mode: HALFTONE only when the grabber scales.
    [[nodiscard]] int stretch_mode() const;

    int32_t output_width() const;
    int32_t output_height() const;

private:
    struct Devices;
    explicit FrameGrabber(std::unique_ptr<Devices> devices);

    std::unique_ptr<Devices> devices_;
};

} // namespace frameloft
