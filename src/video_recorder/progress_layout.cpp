/*
 * Places the progress window on the screen and sizes the fill of its bar.
 */
#include "video_recorder/progress_layout.hpp"

#include <algorithm>

namespace frameloft {

ProgressPlace progress_window_place(int32_t screen_width, int32_t screen_height)
{
    // 324 is the 300-pixel width plus 24, and 126 is the 62-pixel height plus 64: a 1920 by 1080
    // screen gives 1596 and 954.
    const int32_t left = screen_width - 324;
    const int32_t top = screen_height - 126;
    return { left > 0 ? left : DEFAULT_POSITION, top > 0 ? top : DEFAULT_POSITION };
}

uint32_t capped_percent(uint32_t percent)
{
    return std::min<uint32_t>(percent, 100);
}

int32_t progress_fill_width(uint32_t percent)
{
    // The fill is a share of the 272-pixel track: 50 gives 136, and 250 is capped to give 272.
    return static_cast<int32_t>(capped_percent(percent) * (PROGRESS_TRACK_RIGHT - PROGRESS_TRACK_LEFT) / 100);
}

std::string progress_line(std::string_view text, uint32_t percent)
{
    return std::string(text) + " " + std::to_string(percent) + "%";
}

} // namespace frameloft
