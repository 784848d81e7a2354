/*
 * Takes one-off screenshots. A compatible bitmap receives a BitBlt of the screen rectangle, and
 * GetDIBits copies it out as top-down 32-bit rows. The bytes then become an opaque RGBA image.
 * Every GDI object lives in an inner scope, so the DCs and the bitmap are released before the
 * conversion.
 */
#include "capture/screen_capture.hpp"

#include "capture/bitmap_header.hpp"
#include "capture/gdi_calls.hpp"
#include "capture/pixel_order.hpp"
#include "common/handle.hpp"

#include <windows.h>

#include <vector>

namespace frameloft {
namespace {

// Copies the screen rectangle into a bitmap that no device context holds any more.
Result<UniqueBitmap> copy_screen(
    const GdiCalls& gdi, HDC screen, HDC memory, int32_t x, int32_t y, int32_t width, int32_t height)
{
    UniqueBitmap bitmap(gdi.create_compatible_bitmap(screen, width, height));
    if (!bitmap)
        return Error("Failed to create compatible bitmap");
    // The selection is undone when copy_screen returns, which leaves the bitmap unselected, as
    // GetDIBits requires.
    const auto selected = select_into(memory, bitmap.get());
    if (!gdi.bit_blt(memory, 0, 0, width, height, screen, x, y, SRCCOPY))
        return Error("BitBlt failed");
    return bitmap;
}

} // namespace

Result<RgbaImage> capture_region(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return capture_region(x, y, width, height, GdiCalls {});
}

Result<RgbaImage> capture_region(int32_t x, int32_t y, int32_t width, int32_t height, const GdiCalls& gdi)
{
    // The size check keeps the byte count inside GDI's 32-bit arithmetic.
    const uint32_t byte_count = frame_byte_count(width, height);
    if (byte_count == 0)
        return Error("Invalid capture dimensions");

    std::vector<uint8_t> pixels;
    {
        const WindowDc screen = screen_dc();
        if (!screen)
            return Error("Failed to get screen DC");
        const UniqueMemoryDc memory(gdi.create_compatible_dc(screen.get()));
        if (!memory)
            return Error("Failed to create compatible DC");
        Result<UniqueBitmap> bitmap = copy_screen(gdi, screen.get(), memory.get(), x, y, width, height);
        if (!bitmap)
            return std::move(bitmap).error();

        // The buffer is sized before GetDIBits writes into it; only a count of zero lines is
        // treated as failure.
        pixels.resize(byte_count);
        // No image size is given, which GDI accepts for BI_RGB; the rows arrive with the top row
        // first.
        BITMAPINFO header = top_down_32bit_header(width, height);
        const int lines = gdi.get_dibits(
            memory.get(), bitmap->get(), 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
        if (lines == 0)
            return Error("GetDIBits failed");
    }
    bgra_to_opaque_rgba(pixels);
    auto image = make_rgba_image(static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(pixels));
    if (!image)
        return Error("Failed to create ImageBuffer");
    return std::move(*image);
}

} // namespace frameloft
