// Times the screenshot PNG encoding in both modes on a set of screens and
// prints one line per image and mode: mode, file, size, median milliseconds
// of several runs, bytes.
//
//   png_bench [--runs N] [FILE.png ...]    time the files, or the built-in set
//   png_bench --write-set FOLDER           write the built-in set as plain PNG files
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "common/files.hpp"
#include "png/png_writer.hpp"
#include "png/screenshot_png.hpp"
#include "screen_set.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace frameloft::bench {
namespace {

// Default 5 runs. A non-empty write_set switches to writing the built-in set; with no files, the
// built-in set is timed.
struct Options {
    int runs = 5;
    std::string write_set;
    std::vector<std::string> files;
};

// Decodes to four channels whatever the file holds, and names the image by its file name alone;
// read errors are passed up unchanged.
Result<NamedImage> load_png(const std::string& path)
{
    auto bytes = read_file(path);
    if (!bytes)
        return std::move(bytes).error();
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &width, &height, &channels, 4);
    if (!pixels)
        return Error(std::string("cannot decode: ") + stbi_failure_reason()).context(path);
    // The pixels are copied out so the stb buffer can be freed straight away.
    RgbaImage image { uint32_t(width), uint32_t(height),
        std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4) };
    stbi_image_free(pixels);
    // Keeps the part after the last slash or backslash, e.g. "shots\a.png" gives "a.png".
    size_t slash = path.find_last_of("\\/");
    return NamedImage { slash == std::string::npos ? path : path.substr(slash + 1), std::move(image) };
}

// Works on a sorted copy. With an odd count it takes the middle value; with an even count, the
// mean of the two middle values, e.g. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Only the encode call is inside the clock. The first failing run stops the image with no line
// printed; bytes comes from the last run.
bool time_image(const NamedImage& named, const char* mode, int runs)
{
    std::vector<double> times;
    size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto png = encode_screenshot_png(named.image, mode);
        auto end = std::chrono::steady_clock::now();
        if (!png) {
            std::fprintf(stderr, "%s %s: %s\n", mode, named.name.c_str(), png.error().text().c_str());
            return false;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        bytes = png->size();
    }
    std::printf("%-9s %-24s %5ux%-5u %9.1f %10zu\n", mode, named.name.c_str(), named.image.width, named.image.height,
        median(times), bytes);
    // Flushed so each line appears as soon as its image and mode finish.
    std::fflush(stdout);
    return true;
}

// Written as a common PNG library saves a screenshot by default (zlib level 6,
// adaptive filters), not pre-optimised: tools that start from an already
// small file cut their trials short and would not be timed at their work.
Result<Bytes> plain_png(const RgbaImage& image)
{
    // 8-bit RGB header with the other members left empty; the alpha of the opaque screens is
    // dropped.
    PngImage rgb { { image.width, image.height, 8, ColourType::rgb }, {}, {}, {} };
    // Appends three bytes per pixel to one flat row buffer.
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        rgb.rows.insert(rgb.rows.end(), { image.pixels[i], image.pixels[i + 1], image.pixels[i + 2] });
    return write_png(rgb, { .compression_level = 6, .filter = FilterStrategy::min_sum });
}

bool write_set(const std::string& folder)
{
    for (const NamedImage& named : built_in_screens()) {
        auto png = plain_png(named.image);
        std::string path = join_path(folder, named.name + ".png");
        // An encoding error is turned into a Result<void>, so one check covers both failures.
        auto written = png
            ? write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))
            : Result<void>(std::move(png).error());
        if (!written) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), written.error().text().c_str());
            return false;
        }
        std::printf("%s\n", path.c_str());
    }
    return true;
}

int run(const Options& options)
{
    // Writing the set takes precedence over timing; any files given are ignored.
    if (!options.write_set.empty())
        return write_set(options.write_set) ? 0 : 1;
    std::vector<NamedImage> images;
    if (options.files.empty())
        images = built_in_screens();
    for (const std::string& file : options.files) {
        auto image = load_png(file);
        if (!image) {
            std::fprintf(stderr, "%s\n", image.error().text().c_str());
            return 1;
        }
        images.push_back(std::move(image).value());
    }
    std::printf("# mode     file                     size           median_ms      bytes   (%d runs)\n", options.runs);
    bool ok = true;
    // Every image is timed in both modes, palette first.
    for (const NamedImage& named : images)
        for (const char* mode : { "palette", "lossless" })
            ok = time_image(named, mode, options.runs) && ok;
    return ok ? 0 : 1;
}

} // namespace
} // namespace frameloft::bench

int main(int argc, char** argv)
{
    frameloft::bench::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Runs are kept at least 1 so median never sees an empty list; a non-number gives 0 and
        // becomes 1. Any other argument, including a trailing --runs with no value, is taken as a
        // file.
        if (arg == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--write-set" && i + 1 < argc)
            options.write_set = argv[++i];
        else
            options.files.push_back(arg);
    }
    // Exceptions, such as the Canvas constructor's when a drawing surface cannot be made for the
    // built-in set, end the program with a message.
    try {
        return frameloft::bench::run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "png_bench: %s\n", e.what());
        return 1;
    }
}
