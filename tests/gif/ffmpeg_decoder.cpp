/*
 * Decodes a GIF with the real ffmpeg.exe into raw RGBA frames and per-frame timestamps in
 * hundredths of a second. The GIF is written into a temporary folder. One ffmpeg run writes two
 * outputs there: rawvideo pixels and a framemd5 listing. The pixels are cut into frames of the
 * given size, and the listing supplies each frame's timestamp.
 */
#include "ffmpeg_decoder.hpp"
#include "framemd5.hpp"

#include "common/files.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/start_process.hpp"
#include "support/temp_folder.hpp"

#include <windows.h>

namespace frameloft::testing {
namespace {

constexpr DWORD DECODE_TIMEOUT_MS = 120'000;

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Runs a command line to its end; false (and the process ended) when it
// cannot start, fails or outlives the bound.
bool run(const std::string& command_line, std::string& problem)
{
    // CREATE_NO_WINDOW keeps ffmpeg from opening a console window for each decode.
    const auto started = start_process("", command_line, { .creation_flags = CREATE_NO_WINDOW });
    if (!started) {
        problem = started.error().text();
        return false;
    }
    const HANDLE process = started->process.get();
    if (WaitForSingleObject(process, DECODE_TIMEOUT_MS) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        // After terminating, waits up to ten seconds so the process has ended before the caller
        // goes on.
        WaitForSingleObject(process, 10'000);
        problem = "ffmpeg.exe did not end in time";
        return false;
    }
    // Starting at 1 means a failed GetExitCodeProcess counts as a failed run, not a success.
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    if (code != 0) {
        problem = "ffmpeg.exe exited with " + std::to_string(code);
        return false;
    }
    return true;
}

} // namespace

std::optional<DecodedGif> decode_with_ffmpeg(
    const std::vector<uint8_t>& gif, uint32_t width, uint32_t height, std::string& problem)
{
    TempFolder folder;
    const std::string input = folder / "in.gif", raw = folder / "out.rgba", listing = folder / "out.md5";
    write_bytes(input, std::string(gif.begin(), gif.end()));
    // Delays below ffmpeg's default minimum of 2 hundredths would read as 10.
    if (!run(quoted(real_ffmpeg()) + " -v error -nostdin -min_delay 1 -i " + quoted(input)
                + " -vsync 0 -f rawvideo -pix_fmt rgba -y " + quoted(raw) + " -vsync 0 -f framemd5 -y "
                + quoted(listing),
            problem))
        return std::nullopt;
    auto pixels = read_file(raw);
    auto stamps = read_file(listing);
    if (!pixels || !stamps) {
        problem = "ffmpeg.exe wrote no output";
        return std::nullopt;
    }
    // For example, a 4×3 GIF gives 48 bytes per frame, so 96 bytes split into two frames. A zero
    // width or height is rejected here rather than dividing by zero.
    const size_t frame_bytes = size_t(width) * height * 4;
    if (frame_bytes == 0 || pixels->size() % frame_bytes != 0) {
        problem = "decoded " + std::to_string(pixels->size()) + " bytes, not whole frames";
        return std::nullopt;
    }
    DecodedGif decoded;
    for (size_t at = 0; at < pixels->size(); at += frame_bytes)
        decoded.frames.push_back({ width, height,
            std::vector<uint8_t>(pixels->begin() + long(at), pixels->begin() + long(at + frame_bytes)) });
    const Framemd5Listing listed = parse_framemd5(*stamps);
    for (const Framemd5Packet& packet : listed.packets)
        decoded.pts.push_back(packet.pts * 100 * listed.time_base_num / listed.time_base_den);
    return decoded;
}

} // namespace frameloft::testing
