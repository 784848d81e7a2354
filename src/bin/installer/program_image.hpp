#pragma once

#include <array>
#include <string_view>

namespace frameloft {

// A program file carried whole inside the installer.
struct ProgramImage {
    std::string_view file_name;
    std::string_view bytes;
};

} // namespace frameloft
