#include "png/screenshot_png.hpp"

#include "png/png_optimiser.hpp"
#include "png/png_writer.hpp"
#include "png/quantiser.hpp"

namespace frameloft {
namespace {

// The optimiser works on the image in memory; these write it only when the
// optimiser fails, fast, as the PNG to fall back on.
constexpr PngWriteOptions indexed_write_options { .compression_level = 1, .filter = FilterStrategy::none };
constexpr PngWriteOptions rgb_write_options { .compression_level = 1, .filter = FilterStrategy::min_sum };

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

} // namespace

Result<Bytes> encode_indexed_png(std::span<const uint8_t> pixels, uint32_t width, uint32_t height)
{
    auto quantised = quantise(pixels, width, height);
    if (!quantised)
        return std::move(quantised).error();
    PngImage image = indexed_image(width, height, std::move(quantised).value());
    if (auto layout = check_png_layout(image); !layout)
        return std::move(layout).error().context("Failed to write PNG header");
    if (auto optimised = smallest_png(image))
        return optimised;
    auto png = write_png(image, indexed_write_options);
    if (!png)
        return std::move(png).error().context("Failed to write indexed pixel data");
    return png;
}

Result<Bytes> encode_rgb_png(const RgbaImage& image)
{
    if (auto optimised = smallest_png(image))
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

Result<Bytes> encode_screenshot_png(const RgbaImage& image, std::string_view image_compression)
{
    if (image_compression == "palette") {
        auto indexed = encode_indexed_png(image.pixels, image.width, image.height);
        if (indexed || !is_quality_too_low(indexed.error()))
            return indexed;
    }
    return encode_rgb_png(image);
}

} // namespace frameloft
