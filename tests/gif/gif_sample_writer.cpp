// Writes the sample animations that imagemagick_check.sh reads back, and
// prints "name frames delay_hundredths width height first_frame_colours" for each.
#include "common/files.hpp"
#include "gif/gif_encoder.hpp"
#include "gif_test_frames.hpp"

#include <cstdio>
#include <string>
#include <vector>

using namespace frameloft;
using namespace frameloft::testing;

namespace {

// Encodes the frames with one delay, writes FOLDER\name.gif and prints the sample's line. It
// returns false at the first refused frame, failed finish or failed write, and prints nothing for
// that sample.
bool write_sample(
    const std::string& folder, const std::string& name, const std::vector<RgbaImage>& frames, uint32_t delay_ms)
{
    GifEncoder encoder;
    for (const RgbaImage& frame : frames)
        if (!encoder.add_frame(frame, delay_ms))
            return false;
    auto bytes = encoder.finish();
    if (!bytes)
        return false;
    const auto written = write_file_atomic(
        folder + "\\" + name + ".gif", std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!written)
        return false;
    // delay_ms / 10 matches the rounded-down hundredths that the encoder stores, so 33 prints 3.
    // Only the first frame's size and colour count are printed.
    std::printf("%s %zu %u %u %u %zu\n", name.c_str(), frames.size(), delay_ms / 10, frames[0].width, frames[0].height,
        colours_of(frames[0]).size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, and 1 means a sample could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_sample_writer FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<RgbaImage> screens;
    for (uint32_t scroll : { 0, 9, 9, 30 })
        screens.push_back(screen_frame(96, 64, scroll));
    // The && chain stops at the first failure, so later samples are neither written nor printed.
    const bool ok = write_sample(folder, "screens-60fps", screens, 16)
        && write_sample(folder, "screens-30fps", screens, 33)
        && write_sample(folder, "two-colours", { two_colour_frame(50, 40, 0x102030, 0xF0E0D0) }, 33)
        && write_sample(folder, "photo", { photo_frame(160, 120, 9), photo_frame(160, 120, 10) }, 33);
    return ok ? 0 : 1;
}
