#include "video_recorder/sound_tracks.hpp"

#include "common/utf.hpp"

#include <windows.h>

namespace frameloft {

bool usable_wav(bool written, const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!written || !GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    const std::uint64_t size = (std::uint64_t { data.nFileSizeHigh } << 32) | data.nFileSizeLow;
    return size > MUX_MIN_WAV_BYTES;
}

} // namespace frameloft
