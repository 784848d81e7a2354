#include "settings_choices.hpp"

namespace frameloft {

int compression_item(std::string_view image_compression)
{
    return image_compression == "lossless" ? 1 : 0;
}

std::string compression_of_item(intptr_t item)
{
    return item == 1 ? "lossless" : "palette";
}

int resolution_item(std::string_view max_resolution)
{
    if (max_resolution == "1280x720" || max_resolution == "1280 x 720")
        return 1;
    if (max_resolution == "1920x1080" || max_resolution == "1920 x 1080")
        return 2;
    return 0;
}

std::string resolution_of_item(intptr_t item)
{
    if (item == 1)
        return "1280x720";
    if (item == 2)
        return "1920x1080";
    return "800x800";
}

int fps_item(std::uint32_t max_fps)
{
    return max_fps == 60 ? 1 : 0;
}

std::uint32_t fps_of_item(intptr_t item)
{
    return item == 1 ? 60 : 30;
}

} // namespace frameloft
