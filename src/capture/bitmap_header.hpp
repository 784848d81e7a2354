/*
 * Builds the BITMAPINFO that the capture code hands to GDI for uncompressed 32-bit pixel buffers.
 */
#pragma once

#include <windows.h>

#include <cstdint>

namespace frameloft {

// A 32-bit top-down BI_RGB header for width × height pixels.
inline BITMAPINFO top_down_32bit_header(int32_t width, int32_t height, DWORD image_size = 0)
{
    BITMAPINFO info {};
    // The negative height asks GDI for top-down rows, so the first row in memory is the top of the
    // rectangle.
    info.bmiHeader = BITMAPINFOHEADER {
        .biSize = sizeof(BITMAPINFOHEADER),
        .biWidth = width,
        .biHeight = -height,
        .biPlanes = 1,
        .biBitCount = 32,
        .biCompression = BI_RGB,
        .biSizeImage = image_size,
        .biXPelsPerMeter = 0,
        .biYPelsPerMeter = 0,
        .biClrUsed = 0,
        .biClrImportant = 0,
    };
    return info;
}

} // namespace frameloft
