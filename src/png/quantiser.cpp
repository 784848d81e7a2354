/*
 * Reduces RGBA pixels to a palette and one index per pixel with libimagequant. quantise checks the
 * size, builds attributes through make_attributes, wraps the caller's pixels, quantises, sets
 * dithering, remaps, and then copies the palette. Every library object sits in a LiqPtr, so each
 * early return frees what was made so far. Every library error becomes an Error named after its
 * code, and is_quality_too_low compares against one of those names.
 */
#include "png/quantiser.hpp"

#include "png/fresh_memory.hpp"

#include <libimagequant.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace frameloft {
namespace {

constexpr int speed = 3;
constexpr int minimum_quality = 75;
constexpr int target_quality = 98;
constexpr int maximum_colours = 256;
constexpr float dithering_level = 1.0f;
constexpr const char* quality_too_low_text = "QUALITY_TOO_LOW";

// Overloads pick the library's destroy function by pointer type, so one deleter serves all three
// LiqPtr kinds.
struct Free {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};
template <class T> using LiqPtr = std::unique_ptr<T, Free>;

// LIQ_BITMAP_NOT_AVAILABLE and any unlisted code both read INTERNAL_ERROR.
Error liq_failure(liq_error code)
{
    switch (code) {
    case LIQ_QUALITY_TOO_LOW:
        return Error(quality_too_low_text);
    case LIQ_VALUE_OUT_OF_RANGE:
        return Error("VALUE_OUT_OF_RANGE");
    case LIQ_OUT_OF_MEMORY:
        return Error("OUT_OF_MEMORY");
    case LIQ_ABORTED:
        return Error("ABORTED");
    case LIQ_BITMAP_NOT_AVAILABLE:
        return Error("INTERNAL_ERROR");
    case LIQ_BUFFER_TOO_SMALL:
        return Error("BUFFER_TOO_SMALL");
    case LIQ_INVALID_POINTER:
        return Error("INVALID_POINTER");
    case LIQ_UNSUPPORTED:
        return Error("UNSUPPORTED");
    default:
        return Error("INTERNAL_ERROR");
    }
}

Result<LiqPtr<liq_attr>> make_attributes()
{
    // The library converts the whole image to floating point in one large
    // buffer first: most of its time on a fresh buffer went to page faults.
    LiqPtr<liq_attr> attr(liq_attr_create_with_allocator(allocate_prefaulted, std::free));
    if (!attr)
        return liq_failure(LIQ_OUT_OF_MEMORY);
    // All three setters run while the list is built, so each is applied before the first failing
    // code, if any, is returned.
    for (liq_error code :
        { liq_set_speed(attr.get(), speed), liq_set_quality(attr.get(), minimum_quality, target_quality),
            liq_set_max_colors(attr.get(), maximum_colours) })
        if (code != LIQ_OK)
            return liq_failure(code);
    return attr;
}

} // namespace

Result<QuantisedImage> quantise(std::span<const uint8_t> pixels, uint32_t width, uint32_t height)
{
    // The library takes int sizes, so sides beyond INT_MAX are rejected before the casts below.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return liq_failure(LIQ_VALUE_OUT_OF_RANGE);
    // For example, 10 × 5 pixels need exactly 200 bytes; 199 bytes fail the division and 201 fail
    // the remainder.
    if (pixels.size() / 4 / width != height || pixels.size() % (size_t { width } * 4) != 0)
        return liq_failure(LIQ_BUFFER_TOO_SMALL);
    auto attr = make_attributes();
    if (!attr)
        return std::move(attr).error();
    // The library reads the caller's buffer in place for as long as the image lives.
    LiqPtr<liq_image> image(liq_image_create_rgba(attr->get(), pixels.data(), int(width), int(height), 0));
    // A failed image creation is reported as a value out of range.
    if (!image)
        return liq_failure(LIQ_VALUE_OUT_OF_RANGE);
    liq_result* raw_result = nullptr;
    if (liq_error code = liq_image_quantize(image.get(), attr->get(), &raw_result); code != LIQ_OK)
        return liq_failure(code);
    // Ownership of the result is taken only after quantizing succeeds; before that raw_result is
    // not owned.
    LiqPtr<liq_result> result(raw_result);
    // Dithering is set on the result before remapping, because remapping is where it is applied.
    if (liq_error code = liq_set_dithering_level(result.get(), dithering_level); code != LIQ_OK)
        return liq_failure(code);
    QuantisedImage out;
    // One byte per pixel; the buffer size passed on must equal width × height.
    out.indices.resize(size_t { width } * height);
    if (liq_error code = liq_write_remapped_image(result.get(), image.get(), out.indices.data(), out.indices.size());
        code != LIQ_OK)
        return liq_failure(code);
    // The palette is final only after remapping, which may refine it.
    const liq_palette* palette = liq_get_palette(result.get());
    // The palette has at most maximum_colours entries, so every index fits in a byte.
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back(
            { palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a });
    return out;
}

bool is_quality_too_low(const Error& error)
{
    // This matches only an error whose chain holds the single quality text, as quantise returns
    // it.
    return error.chain().size() == 1 && error.top() == quality_too_low_text;
}

} // namespace frameloft
