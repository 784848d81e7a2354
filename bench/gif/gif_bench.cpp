// Times the GIF encoding of a screen recording: frames are handed to the
// encoder one at a time, as a recording does, and the whole file is finished.
// Prints one line: threads, frames, seconds, frames per second, bytes, the
// process's peak working set and that peak before the encoding began (with
// PNG files given, it holds the decoded frames).
//
//   gif_bench [--threads N] [--delay MS] FRAME.png ...      the frames, in order
//   gif_bench [--threads N] [--delay MS] --page PAGE.png    a 90-frame clip scrolling over a tall page
//   gif_bench --page PAGE.png --write-raw FILE.rgba         the clip's frames as raw RGBA, for other tools
//   gif_bench ... --out FILE.gif                            also keep the GIF
//
// Threads 0 means one per processor.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "common/files.hpp"
#include "gif/gif_encoder.hpp"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace frameloft::bench {
namespace {

constexpr uint32_t CLIP_SIDE = 800;
constexpr uint32_t CLIP_FRAMES = 90;
constexpr uint32_t STILL_FRAMES = 15; // the clip rests before and after scrolling
constexpr uint32_t SCROLL_STEP = 24; // rows a frame while scrolling

struct Options {
    unsigned threads = 0;
    uint32_t delay_ms = 33;
    std::string page;
    std::string write_raw;
    std::string out;
    std::vector<std::string> files;
};

Result<RgbaImage> load_png(const std::string& path)
{
    auto bytes = read_file(path);
    if (!bytes)
        return std::move(bytes).error();
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &width, &height, &channels, 4);
    if (!pixels)
        return Error(std::string("cannot decode: ") + stbi_failure_reason()).context(path);
    RgbaImage image { uint32_t(width), uint32_t(height),
        std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4) };
    stbi_image_free(pixels);
    return image;
}

// Frame k of the clip: an 800 × 800 window onto the page, still at first,
// then scrolling down, then still again at the bottom.
RgbaImage clip_frame(const RgbaImage& page, uint32_t k)
{
    const uint32_t width = std::min(CLIP_SIDE, page.width);
    const uint32_t height = std::min(CLIP_SIDE, page.height);
    const uint32_t scrolled = k < STILL_FRAMES ? 0 : (k - STILL_FRAMES) * SCROLL_STEP;
    const uint32_t top = std::min(scrolled, page.height - height);
    RgbaImage frame { width, height, std::vector<uint8_t>(size_t(width) * height * 4) };
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(page.pixels.data() + (size_t(top + y) * page.width) * 4, size_t(width) * 4,
            frame.pixels.data() + size_t(y) * width * 4);
    return frame;
}

double peak_megabytes()
{
    PROCESS_MEMORY_COUNTERS counters { .cb = sizeof counters };
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

bool write_raw(const RgbaImage& page, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    for (uint32_t k = 0; k < CLIP_FRAMES && ok; ++k) {
        const RgbaImage frame = clip_frame(page, k);
        ok = std::fwrite(frame.pixels.data(), 1, frame.pixels.size(), file) == frame.pixels.size();
    }
    return std::fclose(file) == 0 && ok;
}

int run(const Options& options)
{
    RgbaImage page;
    if (!options.page.empty()) {
        auto loaded = load_png(options.page);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().text().c_str());
            return 1;
        }
        page = std::move(*loaded);
        if (!options.write_raw.empty())
            return write_raw(page, options.write_raw) ? 0 : 1;
    }
    const size_t count = options.page.empty() ? options.files.size() : CLIP_FRAMES;
    // Files are decoded before the clock runs; clip frames are cut from the
    // page as they are handed over, like grabbed frames.
    std::vector<RgbaImage> frames;
    for (size_t k = 0; k < options.files.size(); ++k) {
        auto frame = load_png(options.files[k]);
        if (!frame) {
            std::fprintf(stderr, "%s\n", frame.error().text().c_str());
            return 1;
        }
        frames.push_back(std::move(*frame));
    }
    const double before = peak_megabytes();

    const auto start = std::chrono::steady_clock::now();
    GifEncoder encoder({ .threads = options.threads });
    for (size_t k = 0; k < count; ++k) {
        RgbaImage frame = frames.empty() ? clip_frame(page, uint32_t(k)) : std::move(frames[k]);
        if (auto added = encoder.add_frame(std::move(frame), options.delay_ms); !added) {
            std::fprintf(stderr, "%s\n", added.error().text().c_str());
            return 1;
        }
    }
    auto gif = encoder.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!gif) {
        std::fprintf(stderr, "%s\n", gif.error().text().c_str());
        return 1;
    }
    if (!options.out.empty()) {
        auto written
            = write_file_atomic(options.out, std::string_view(reinterpret_cast<const char*>(gif->data()), gif->size()));
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().text().c_str());
            return 1;
        }
    }
    const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    std::printf("threads %u frames %zu seconds %.3f fps %.2f bytes %zu peak_mb %.1f before_mb %.1f\n", threads, count,
        seconds, double(count) / seconds, gif->size(), peak_megabytes(), before);
    return 0;
}

} // namespace
} // namespace frameloft::bench

int main(int argc, char** argv)
{
    frameloft::bench::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--threads" && has_value)
            options.threads = unsigned(std::atoi(argv[++i]));
        else if (arg == "--delay" && has_value)
            options.delay_ms = uint32_t(std::atoi(argv[++i]));
        else if (arg == "--page" && has_value)
            options.page = argv[++i];
        else if (arg == "--write-raw" && has_value)
            options.write_raw = argv[++i];
        else if (arg == "--out" && has_value)
            options.out = argv[++i];
        else
            options.files.push_back(arg);
    }
    if (options.page.empty() && options.files.empty()) {
        std::fprintf(
            stderr, "usage: gif_bench [--threads N] [--delay MS] [--out FILE.gif] (--page PAGE.png | FRAME.png ...)\n");
        return 2;
    }
    return frameloft::bench::run(options);
}
