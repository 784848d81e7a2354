/*
 * Keeps one recording's GDI objects alive so that each frame costs a single blit. create checks
 * the sizes, takes the screen DC and makes a memory DC. It sets HALFTONE when the source and
 * output sizes differ, then makes a top-down 32-bit DIB section of the output size and selects it
 * into the memory DC. grab_frame blits the screen rectangle into that DC, flushes GDI and returns
 * a view of the DIB's bits. grab_frame_rgba copies that view and converts it.
 */
#include "capture/frame_grabber.hpp"

#include "capture/bitmap_header.hpp"
#include "capture/gdi_calls.hpp"
#include "capture/pixel_order.hpp"
#include "common/handle.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <optional>
#include <vector>

namespace frameloft {

// Declared in release order reversed: the DIB section leaves the memory DC
// first, then it is deleted, then the memory DC, then the screen DC goes.
struct FrameGrabber::Devices {
    WindowDc screen;
    UniqueMemoryDc memory;
    UniqueBitmap dib;
    std::optional<SelectedObject> selected;
    // The DIB section's bits, written by each blit; they stay valid as long as dib lives.
    uint8_t* pixels = nullptr;
    uint32_t frame_length = 0;
    // The top-left of the captured rectangle in screen-DC coordinates, passed to every blit.
    int32_t source_x = 0;
    int32_t source_y = 0;
    int32_t source_width = 0;
    int32_t source_height = 0;
    int32_t output_width = 0;
    int32_t output_height = 0;

    // Any difference picks StretchBlt over BitBlt; for example, a 2560×1440 source into a
    // 1920×1080 output scales.
    bool scales() const { return source_width != output_width || source_height != output_height; }
};

Result<FrameGrabber> FrameGrabber::create(
    int32_t x, int32_t y, int32_t source_width, int32_t source_height, int32_t output_width, int32_t output_height)
{
    return create(x, y, source_width, source_height, output_width, output_height, GdiCalls {});
}

Result<FrameGrabber> FrameGrabber::create(int32_t x, int32_t y, int32_t source_width, int32_t source_height,
    int32_t output_width, int32_t output_height, const GdiCalls& gdi)
{
    // The byte count comes from the output size, so a zero also rejects a non-positive or
    // oversized output; 1920×1080 gives 8,294,400.
    const uint32_t frame_length = frame_byte_count(output_width, output_height);
    if (source_width <= 0 || source_height <= 0 || frame_length == 0)
        return Error("Invalid capture dimensions");

    // The devices live on the heap, so a move of the grabber moves only the pointer, and each
    // early return releases what was already made.
    auto devices = std::make_unique<Devices>();
    devices->screen = screen_dc();
    if (!devices->screen)
        return Error("Failed to get screen DC");
    devices->memory = UniqueMemoryDc(gdi.create_compatible_dc(devices->screen.get()));
    if (!devices->memory)
        return Error("Failed to create compatible DC");

    devices->frame_length = frame_length;
    devices->source_x = x;
    devices->source_y = y;
    devices->source_width = source_width;
    devices->source_height = source_height;
    devices->output_width = output_width;
    devices->output_height = output_height;
    // HALFTONE is set once and stays on the memory DC for every later StretchBlt; stretch_mode
    // reads it back.
    if (devices->scales())
        SetStretchBltMode(devices->memory.get(), HALFTONE);

    BITMAPINFO header = top_down_32bit_header(output_width, output_height, frame_length);
    void* pixels = nullptr;
    devices->dib
        = UniqueBitmap(gdi.create_dib_section(devices->memory.get(), &header, DIB_RGB_COLORS, &pixels, nullptr, 0));
    // Both the handle and the bits pointer must be set; a failing create_dib_section given by a
    // test returns here after both DCs exist.
    if (!devices->dib || !pixels)
        return Error("Failed to create DIB section");
    devices->pixels = static_cast<uint8_t*>(pixels);
    // The DIB becomes the memory DC's blit target, and the member order releases the selection
    // before the DIB.
    devices->selected.emplace(devices->memory.get(), devices->dib.get());
    return FrameGrabber(std::move(devices));
}

FrameGrabber::FrameGrabber(std::unique_ptr<Devices> devices)
    : devices_(std::move(devices))
{
}
FrameGrabber::FrameGrabber(FrameGrabber&&) noexcept = default;
FrameGrabber& FrameGrabber::operator=(FrameGrabber&&) noexcept = default;
FrameGrabber::~FrameGrabber() = default;

Result<std::span<const uint8_t>> FrameGrabber::grab_frame()
{
    const Devices& d = *devices_;
    // Without scaling, the source size equals the output size, so BitBlt fills the whole DIB.
    if (!d.scales()) {
        if (const auto failure = win32_failure(BitBlt(d.memory.get(), 0, 0, d.source_width, d.source_height,
                d.screen.get(), d.source_x, d.source_y, SRCCOPY)))
            return failure->error().context("BitBlt failed");
    } else if (!StretchBlt(d.memory.get(), 0, 0, d.output_width, d.output_height, d.screen.get(), d.source_x,
                   d.source_y, d.source_width, d.source_height, SRCCOPY)) {
        return Error("StretchBlt failed");
    }
    // GDI may still be batching the blit; the pixels must be final before they are read.
    GdiFlush();
    // The span aliases the DIB section: the next grab changes its contents, and it dangles once
    // the grabber is gone.
    return std::span<const uint8_t>(d.pixels, d.frame_length);
}

Result<RgbaImage> FrameGrabber::grab_frame_rgba()
{
    Result<std::span<const uint8_t>> frame = grab_frame();
    if (!frame)
        return std::move(frame).error();
    // The copy leaves the DIB's BGRA bytes untouched for the caller of grab_frame.
    std::vector<uint8_t> copy(frame->begin(), frame->end());
    bgra_to_opaque_rgba(copy);
    auto image = make_rgba_image(
        static_cast<uint32_t>(devices_->output_width), static_cast<uint32_t>(devices_->output_height), std::move(copy));
    if (!image)
        return Error("Failed to create RgbaImage");
    return std::move(*image);
}

int FrameGrabber::stretch_mode() const
{
    return GetStretchBltMode(devices_->memory.get());
}
int32_t FrameGrabber::output_width() const
{
    return devices_->output_width;
}
int32_t FrameGrabber::output_height() const
{
    return devices_->output_height;
}

} // namespace frameloft
