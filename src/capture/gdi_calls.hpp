#pragma once

#include "common/error.hpp"
#include "common/rgba_image.hpp"

#include <windows.h>

#include <cstdint>

namespace frameloft {

// The GDI calls that make and fill the bitmaps of a grab. The product uses the
// system's own; a test swaps one for a call that fails, to reach the failure
// paths that come after the device contexts and bitmaps exist.
struct GdiCalls {
    decltype(&CreateCompatibleDC) create_compatible_dc = &CreateCompatibleDC;
    decltype(&CreateCompatibleBitmap) create_compatible_bitmap = &CreateCompatibleBitmap;
    decltype(&BitBlt) bit_blt = &BitBlt;
    decltype(&GetDIBits) get_dibits = &GetDIBits;
    decltype(&CreateDIBSection) create_dib_section = &CreateDIBSection;
};

// capture_region (capture/screen_capture.hpp) through the given calls.
[[nodiscard]] Result<RgbaImage> capture_region(
    int32_t x, int32_t y, int32_t width, int32_t height, const GdiCalls& gdi);

} // namespace frameloft
