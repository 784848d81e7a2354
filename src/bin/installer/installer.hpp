#pragma once

#include "program_image.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// What an installation writes and talks to beyond the machine's own folders and tools.
struct InstallerEnvironment {
    std::array<ProgramImage, 4> programs;
    std::string ffmpeg_url;
    std::chrono::milliseconds ffmpeg_timeout;
    std::function<int(std::string_view caption, std::string_view text, unsigned style)> message_box;
};

// The product's: the embedded programs, the service's download location and
// real message boxes.
[[nodiscard]] InstallerEnvironment product_environment();

// True when an argument, the program name included, asks for a silent update.
[[nodiscard]] bool is_silent_mode(const std::vector<std::string>& arguments);

// Installs the programs into the program folder and registers them; reports
// only a failure to write the program files.
void run_installer(const std::vector<std::string>& arguments, const InstallerEnvironment& environment);

} // namespace frameloft
