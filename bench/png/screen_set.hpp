#pragma once

#include "common/rgba_image.hpp"

#include <string>
#include <vector>

namespace frameloft::bench {

struct NamedImage {
    std::string name;
    RgbaImage image;
};

// Screens drawn the way real ones are (GDI rectangles, gradients and
// ClearType text): a 1920 × 1080 application window, a text-heavy terminal,
// a photograph-like picture, a small dialog and the application at 4K.
std::vector<NamedImage> built_in_screens();

} // namespace frameloft::bench
