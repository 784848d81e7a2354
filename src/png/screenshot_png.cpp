#include "png/screenshot_png.hpp"

#include "common/worker_pool.hpp"
#include "png/png_writer.hpp"
#include "png/quantiser.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace frameloft {
namespace {

// The optimiser works on the image in memory; these write it only when the
// optimiser fails, fast, as the PNG to fall back on.
constexpr PngWriteOptions indexed_write_options { .compression_level = 1, .filter = FilterStrategy::none };
constexpr PngWriteOptions rgb_write_options { .compression_level = 1, .filter = FilterStrategy::min_sum };

// Photographs are where a palette stays below the minimum quality, and the
// quantiser takes longest to find that out. An image is taken for one when
// every eighth row holds at least this many colours, and at least one
// colour in eight of its pixels differs from all before it; screens of text
// and controls stay far below either.
constexpr uint32_t photo_sample_row_step = 8;
constexpr size_t photo_min_colours = 4096;
constexpr size_t photo_pixels_per_colour = 8;

PngImage indexed_image(uint32_t width, uint32_t height, QuantisedImage quantised)
{
    PngImage image { { width, height, 8, ColourType::indexed }, {}, {}, std::move(quantised.indices) };
    bool translucent = false;
    for (const auto& entry : quantised.palette) {
        image.palette.insert(image.palette.end(), { entry[0], entry[1], entry[2] });
        image.transparency.push_back(entry[3]);
        translucent = translucent || entry[3] != 255;
    }
    if (!translucent)
        image.transparency.clear();
    return image;
}

Result<Bytes> write_indexed(uint32_t width, uint32_t height, QuantisedImage quantised, const PngOptimisers& optimisers)
{
    PngImage image = indexed_image(width, height, std::move(quantised));
    if (auto layout = check_png_layout(image); !layout)
        return std::move(layout).error().context("Failed to write PNG header");
    if (auto optimised = optimisers.indexed(image))
        return optimised;
    auto png = write_png(image, indexed_write_options);
    if (!png)
        return std::move(png).error().context("Failed to write indexed pixel data");
    return png;
}

// The lossless way; when stop is requested, the optimiser's error is
// returned as it is, since nobody waits for the PNG any more.
Result<Bytes> write_rgb(const RgbaImage& image, const PngOptimisers& optimisers, std::stop_token stop = {})
{
    if (auto valid = check_rgba_image(image); !valid)
        return std::move(valid).error().context("Failed to encode as PNG");
    auto optimised = optimisers.rgb(image, stop);
    if (optimised || stop.stop_requested())
        return optimised;
    PngImage rgb { { image.width, image.height, 8, ColourType::rgb }, {}, {}, {} };
    rgb.rows.reserve(image.pixels.size() / 4 * 3);
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        rgb.rows.insert(rgb.rows.end(), { image.pixels[i], image.pixels[i + 1], image.pixels[i + 2] });
    auto png = write_png(rgb, rgb_write_options);
    if (!png)
        return std::move(png).error().context("Failed to encode as PNG");
    return png;
}

bool looks_photographic(const RgbaImage& image)
{
    if (!check_rgba_image(image))
        return false;
    std::vector<uint32_t> colours;
    for (uint32_t y = 0; y < image.height; y += photo_sample_row_step) {
        const uint8_t* row = image.pixels.data() + size_t { y } * image.width * 4;
        for (uint32_t x = 0; x < image.width; ++x, row += 4)
            colours.push_back(uint32_t { row[0] } | uint32_t { row[1] } << 8 | uint32_t { row[2] } << 16);
    }
    size_t sampled = colours.size();
    std::sort(colours.begin(), colours.end());
    size_t distinct = size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
    return distinct >= photo_min_colours && distinct * photo_pixels_per_colour >= sampled;
}

} // namespace

Result<Bytes> encode_indexed_png(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height, const PngOptimisers& optimisers)
{
    auto quantised = quantise(pixels, width, height);
    if (!quantised)
        return std::move(quantised).error();
    return write_indexed(width, height, std::move(quantised).value(), optimisers);
}

Result<Bytes> encode_rgb_png(const RgbaImage& image, const PngOptimisers& optimisers)
{
    return write_rgb(image, optimisers);
}

Result<Bytes> encode_screenshot_png(
    const RgbaImage& image, std::string_view image_compression, const PngOptimisers& optimisers)
{
    if (image_compression != "palette")
        return write_rgb(image, optimisers);
    // While the quantiser decides, a photograph's lossless PNG is made on the
    // other threads; it is stopped as soon as the palette way is certain.
    std::optional<Result<Bytes>> palette, lossless;
    std::stop_source palette_decided;
    run_on_workers(2, [&](size_t job) {
        if (job == 0) {
            auto quantised = quantise(image.pixels, image.width, image.height);
            if (quantised || !is_quality_too_low(quantised.error()))
                palette_decided.request_stop();
            palette.emplace(quantised
                    ? write_indexed(image.width, image.height, std::move(quantised).value(), optimisers)
                    : Result<Bytes>(std::move(quantised).error()));
        } else if (looks_photographic(image) && !palette_decided.stop_requested()) {
            lossless.emplace(write_rgb(image, optimisers, palette_decided.get_token()));
        }
    });
    if (*palette || !is_quality_too_low(palette->error()))
        return std::move(*palette);
    if (lossless && *lossless)
        return std::move(*lossless);
    return write_rgb(image, optimisers);
}

} // namespace frameloft
