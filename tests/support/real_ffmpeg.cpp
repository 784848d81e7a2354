#include "support/real_ffmpeg.hpp"

#include "support/linux_command.hpp"

namespace frameloft::testing {

std::string real_ffmpeg()
{
    return real_ffmpeg_folder() + "\\ffmpeg.exe";
}

std::string real_ffmpeg_folder()
{
    return windows_path(FRAMELOFT_REAL_FFMPEG_FOLDER);
}

} // namespace frameloft::testing
