#include "video_recorder/sound_tracks.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

using testing::TempFolder;
using testing::write_bytes;

TEST(SoundTracks, OnlyAWrittenWavLargerThanTheThresholdIsMuxed)
{
    const struct {
        const char* name;
        bool written;
        std::size_t bytes; // 0: no file
        bool usable;
    } cases[] = {
        { "501 bytes", true, 501, true },
        { "exactly 500 bytes", true, 500, false },
        { "a header alone", true, 44, false },
        { "a second of sound", true, 384'044, true },
        { "no file", true, 0, false },
        { "a file the capture did not write", false, 501, false },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = folder / (std::string(c.name) + ".wav");
        if (c.bytes > 0)
            write_bytes(wav, std::string(c.bytes, 'x'));
        EXPECT_EQ(usable_wav(c.written, wav), c.usable);
    }
}

} // namespace
} // namespace frameloft
