#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frameloft {

inline constexpr int32_t PROGRESS_WINDOW_WIDTH = 300;
inline constexpr int32_t PROGRESS_WINDOW_HEIGHT = 62;
// The track of the progress bar: left, top, right, bottom in client pixels.
inline constexpr int32_t PROGRESS_TRACK_LEFT = 14;
inline constexpr int32_t PROGRESS_TRACK_TOP = 38;
inline constexpr int32_t PROGRESS_TRACK_RIGHT = 286;
inline constexpr int32_t PROGRESS_TRACK_BOTTOM = 48;

// Where a coordinate is left to the system (CW_USEDEFAULT).
inline constexpr int32_t DEFAULT_POSITION = static_cast<int32_t>(0x80000000u);

struct ProgressPlace {
    int32_t left, top;
    bool operator==(const ProgressPlace&) const = default;
};

// 24 pixels from the right and 64 from the bottom of the primary screen; the
// system's default position in a direction where that would not be positive.
[[nodiscard]] ProgressPlace progress_window_place(int32_t screen_width, int32_t screen_height);

[[nodiscard]] uint32_t capped_percent(uint32_t percent);

// The width of the bar's fill for a percentage (capped at 100): of 272 pixels.
[[nodiscard]] int32_t progress_fill_width(uint32_t percent);

// "<text> <percent>%"
[[nodiscard]] std::string progress_line(std::string_view text, uint32_t percent);

} // namespace frameloft
