#pragma once

#include "common/handle.hpp"
#include "common/rgba_image.hpp"

#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace frameloft::bench {

// A top-down 32-bit DIB section with a memory DC, for drawing test screens
// with the same GDI calls that paint real windows.
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    HDC dc() const { return dc_.get(); }

    void fill(RECT rect, COLORREF colour);
    void frame(RECT rect, COLORREF colour);
    void line(int x0, int y0, int x1, int y1, COLORREF colour, int width = 1);
    void vertical_gradient(RECT rect, COLORREF top, COLORREF bottom);
    void ellipse(RECT rect, COLORREF fill, COLORREF outline);
    void round_rect(RECT rect, int radius, COLORREF fill, COLORREF outline);
    // Draws ClearType text with its top-left at x, y; returns its width.
    int text(int x, int y, std::wstring_view text, std::wstring_view face, int height, COLORREF colour,
        int weight = FW_NORMAL);

    // Direct access to the pixels, B, G, R, X per pixel.
    uint8_t* bits() { return bits_; }

    // The picture as opaque RGBA.
    RgbaImage image();

private:
    HFONT font(std::wstring_view face, int height, int weight);

    int width_;
    int height_;
    uint8_t* bits_ = nullptr;
    UniqueBitmap bitmap_;
    UniqueMemoryDc dc_;
    std::map<std::tuple<std::wstring, int, int>, UniqueFont> fonts_;
};

} // namespace frameloft::bench
