#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frameloft {

// The drop-down lists' items for the settings they stand for, both ways. An
// index that no item has (CB_ERR included) stands for the first item.

[[nodiscard]] int compression_item(std::string_view image_compression);
[[nodiscard]] std::string compression_of_item(intptr_t item);

// "1280 x 720" as the recording reads it too; letter case and blanks count.
[[nodiscard]] int resolution_item(std::string_view max_resolution);
[[nodiscard]] std::string resolution_of_item(intptr_t item);

[[nodiscard]] int fps_item(std::uint32_t max_fps);
[[nodiscard]] std::uint32_t fps_of_item(intptr_t item);

} // namespace frameloft
