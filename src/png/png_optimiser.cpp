#include "png/png_optimiser.hpp"

#include "common/worker_pool.hpp"
#include "png/png_filter.hpp"
#include "png/png_reader.hpp"
#include "png/png_reduce.hpp"
#include "png/png_writer.hpp"
#include "png/zlib_codec.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace frameloft {
namespace {

// Ranking every trial at the final level would cost seconds; a fast level
// orders them nearly the same, and only the leaders pay for the slow one.
constexpr int ranking_level = 3;
// The slowest level: on screens of text about 1 % smaller than level 11.
constexpr int final_level_indexed = 12;
constexpr int final_level_other = 12;
// Dithered palette indices: libdeflate's first level of near-optimal parsing
// already ends below what zlib's best level gives a palette tool, at a
// quarter of the time of level 12.
constexpr int final_level_dithered = 10;
constexpr size_t max_finalists = 2;
// Each cut of the final compression loses the matches that would reach
// across it: a 1920 × 1080 screen of text cut into eight parts grows by
// about 0.4 %. Smaller images are cut into fewer, larger parts.
constexpr size_t final_part_bytes = 768 * 1024;
// A runner-up is compressed at the final level only when its ranked size
// is this close to the leader's; further behind it never overtakes.
constexpr double finalist_margin = 1.02;
constexpr const char* stopped_text = "Optimisation was stopped";
// Large images are ranked on a sample: bands of rows spread over the image.
constexpr size_t ranking_sample_bytes = 1 << 20;
constexpr size_t sample_band_rows = 16;

struct Trial {
    const PngImage* layout;
    const PngImage* sample;
    FilterStrategy filter;
    size_t ranked_size = 0;
};

Bytes filtered_rows(const PngImage& layout, FilterStrategy filter)
{
    size_t row_bytes = size_t(row_byte_count(layout.header));
    return filter_rows(layout.rows, row_bytes, layout.header.height, filter_step(layout.header), filter);
}

// How many bands of rows make the ranking sample of an image; 0 for the
// whole image. The same rows are sampled in every layout, so that their
// sizes compare.
size_t sample_bands(const PngHeader& header)
{
    size_t band_bytes = size_t { header.width } * 4 * sample_band_rows;
    size_t wanted = ranking_sample_bytes / band_bytes;
    bool small = size_t { header.width } * header.height * 4 <= ranking_sample_bytes * 2;
    return small || wanted == 0 || header.height / sample_band_rows <= wanted ? 0 : wanted;
}

PngImage ranking_sample(const PngImage& layout, size_t wanted)
{
    size_t row_bytes = size_t(row_byte_count(layout.header));
    size_t bands = layout.header.height / sample_band_rows;
    PngImage sample { layout.header, layout.palette, layout.transparency, {} };
    sample.header.height = uint32_t(wanted * sample_band_rows);
    sample.rows.reserve(size_t(sample.header.height) * row_bytes);
    for (size_t i = 0; i < wanted; ++i) {
        auto first = layout.rows.begin() + std::ptrdiff_t(i * bands / wanted * sample_band_rows * row_bytes);
        sample.rows.insert(sample.rows.end(), first, first + std::ptrdiff_t(sample_band_rows * row_bytes));
    }
    return sample;
}

size_t ranking_size(const PngImage& sample, FilterStrategy filter, std::stop_token stop)
{
    if (stop.stop_requested())
        return SIZE_MAX;
    auto stream = ZlibCompressor(ranking_level).compress(filtered_rows(sample, filter));
    return stream ? stream->size() : SIZE_MAX;
}

unsigned machine_threads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

struct Finalist {
    const PngImage* layout;
    std::vector<FilterStrategy> filters;
};

// The finalists share the machine's threads.
Result<Bytes> final_rows(
    const PngImage& layout, const std::vector<FilterStrategy>& filters, size_t finalists, std::stop_token stop)
{
    std::vector<Bytes> filtered;
    for (FilterStrategy filter : filters)
        filtered.push_back(filtered_rows(layout, filter));
    std::vector<std::span<const uint8_t>> candidates(filtered.begin(), filtered.end());
    size_t row = size_t(row_byte_count(layout.header)) + 1;
    size_t threads = std::max(1u, unsigned(machine_threads() / finalists));
    size_t parts = std::clamp<size_t>(filtered.front().size() / final_part_bytes, 1, threads);
    int level = layout.header.colour_type == ColourType::indexed ? final_level_indexed : final_level_other;
    return zlib_compress_best_parts(candidates, row, level, unsigned(parts), stop);
}

// Below this many bytes of rows a job is done before a worker would have
// picked it up.
constexpr size_t threaded_job_bytes = 256 * 1024;

// Runs job(item) for every item, on the worker threads when the jobs are
// large, and collects the results.
template <class Item, class Job> auto run_parallel(const std::vector<Item>& items, bool threaded, Job job)
{
    using Out = decltype(job(items.front()));
    std::vector<Out> results;
    if (!threaded) {
        for (const Item& item : items)
            results.push_back(job(item));
        return results;
    }
    std::vector<std::optional<Out>> slots(items.size());
    run_on_workers(items.size(), [&](size_t i) { slots[i].emplace(job(items[i])); });
    for (auto& slot : slots)
        results.push_back(std::move(*slot));
    return results;
}

std::vector<PngChunk> chunk_views(const std::vector<ColourChunk>& chunks)
{
    std::vector<PngChunk> views;
    for (const ColourChunk& chunk : chunks)
        views.push_back({ chunk.type, chunk.data });
    return views;
}

bool has_chunk(const std::vector<ColourChunk>& chunks, std::string_view type)
{
    return std::any_of(chunks.begin(), chunks.end(), [&](const ColourChunk& c) { return c.type == type; });
}

bool is_grey(ColourType type)
{
    return type == ColourType::grey || type == ColourType::grey_alpha;
}

// The smallest PNG of the layouts, each holding the same pixels.
Result<Bytes> smallest_of_layouts(
    const std::vector<PngImage>& layouts, std::span<const PngChunk> chunks, std::stop_token stop = {})
{
    if (layouts.empty())
        return Error("No layout holds the image");
    std::vector<PngImage> samples;
    size_t bands = sample_bands(layouts.front().header);
    if (bands > 0)
        for (const PngImage& layout : layouts)
            samples.push_back(ranking_sample(layout, bands));
    std::vector<Trial> trials;
    for (size_t i = 0; i < layouts.size(); ++i)
        for (FilterStrategy filter : all_filter_strategies)
            trials.push_back({ &layouts[i], bands > 0 ? &samples[i] : &layouts[i], filter });
    bool threaded = layouts.front().rows.size() >= threaded_job_bytes;
    auto ranked
        = run_parallel(trials, threaded, [&](const Trial& t) { return ranking_size(*t.sample, t.filter, stop); });
    if (stop.stop_requested())
        return Error(stopped_text);
    for (size_t i = 0; i < trials.size(); ++i)
        trials[i].ranked_size = ranked[i];
    std::sort(
        trials.begin(), trials.end(), [](const Trial& l, const Trial& r) { return l.ranked_size < r.ranked_size; });
    size_t finalists = 1;
    while (finalists < std::min(trials.size(), max_finalists)
        && double(trials[finalists].ranked_size) <= double(trials[0].ranked_size) * finalist_margin)
        ++finalists;
    trials.resize(finalists);

    // Each layout among the finalists is compressed band by band with the
    // finalists' filters and no filter, the smallest kept for each band: text
    // and flat panels compress best unfiltered, gradients and photos filtered.
    std::vector<Finalist> finals;
    for (const Trial& trial : trials) {
        auto same
            = std::find_if(finals.begin(), finals.end(), [&](const Finalist& f) { return f.layout == trial.layout; });
        if (same == finals.end())
            same = finals.insert(finals.end(), { trial.layout, { FilterStrategy::none } });
        if (std::find(same->filters.begin(), same->filters.end(), trial.filter) == same->filters.end())
            same->filters.push_back(trial.filter);
    }
    auto streams = run_parallel(
        finals, threaded, [&](const Finalist& f) { return final_rows(*f.layout, f.filters, finals.size(), stop); });
    size_t best = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i])
            return std::move(streams[i]).error();
        if (streams[i]->size() + finals[i].layout->palette.size() + finals[i].layout->transparency.size()
            < streams[best]->size() + finals[best].layout->palette.size() + finals[best].layout->transparency.size())
            best = i;
    }
    return assemble_png(*finals[best].layout, *streams[best], chunks);
}

// Runs an optimisation that reports a lack of memory or threads by throwing,
// and reports it as an error instead.
template <class Optimise> Result<Bytes> without_exceptions(Optimise optimise)
{
    try {
        return optimise();
    } catch (const std::bad_alloc&) {
        return Error("Out of memory");
    } catch (const std::system_error&) {
        return Error("No thread could be started");
    }
}

// The palette of an 8-bit indexed image without the entries that no pixel
// uses, in its own order, with the indices renumbered. nullopt when another
// layout may be smaller: 16 or fewer entries in use pack into fewer bits a
// pixel, and an all-grey image may do better as greyscale.
Result<std::optional<PngImage>> compact_palette(const PngImage& indexed)
{
    if (auto valid = check_png_layout(indexed); !valid)
        return std::move(valid).error();
    const PngHeader& header = indexed.header;
    size_t entries = indexed.palette.size() / 3;
    if (header.colour_type != ColourType::indexed || header.bit_depth != 8
        || indexed.rows.size() != size_t { header.width } * header.height)
        return Error("Not an 8-bit indexed image of its size");
    std::array<size_t, 256> uses {};
    for (uint8_t index : indexed.rows)
        ++uses[index];
    if (std::any_of(uses.begin() + std::ptrdiff_t(entries), uses.end(), [](size_t n) { return n > 0; }))
        return Error("An index lies outside the palette");
    PngImage compact { header, {}, {}, {} };
    std::array<uint8_t, 256> renumbered {};
    bool grey = true;
    size_t kept = 0, last_translucent = 0;
    for (size_t i = 0; i < entries; ++i) {
        if (uses[i] == 0)
            continue;
        const uint8_t* rgb = &indexed.palette[i * 3];
        uint8_t alpha = i < indexed.transparency.size() ? indexed.transparency[i] : 255;
        grey = grey && rgb[0] == rgb[1] && rgb[1] == rgb[2];
        compact.palette.insert(compact.palette.end(), rgb, rgb + 3);
        compact.transparency.push_back(alpha);
        renumbered[i] = uint8_t(kept++);
        if (alpha != 255)
            last_translucent = kept;
    }
    if (kept <= 16 || grey)
        return std::optional<PngImage> {};
    compact.transparency.resize(last_translucent);
    if (kept == entries) {
        compact.rows = indexed.rows;
    } else {
        compact.rows.resize(indexed.rows.size());
        std::transform(indexed.rows.begin(), indexed.rows.end(), compact.rows.begin(),
            [&](uint8_t index) { return renumbered[index]; });
    }
    return std::optional<PngImage> { std::move(compact) };
}

} // namespace

Result<void> check_rgba_image(const RgbaImage& image)
{
    PngImage layout { { image.width, image.height, 8, ColourType::rgba }, {}, {}, {} };
    if (auto valid = check_png_layout(layout); !valid)
        return valid;
    uint64_t expected = uint64_t { image.width } * image.height * 4;
    if (image.pixels.size() != expected)
        return Error(
            "Image data holds " + std::to_string(image.pixels.size()) + " bytes, expected " + std::to_string(expected));
    return {};
}

Result<Bytes> rewrite_png_smallest(std::span<const uint8_t> png)
{
    auto decoded = read_png(png);
    if (!decoded)
        return std::move(decoded).error();
    std::vector<PngImage> layouts = candidate_layouts(decoded->image);
    // An ICC profile is made for grey or for colour images; keep the kind it was made for.
    if (has_chunk(decoded->colour_chunks, "iCCP"))
        std::erase_if(layouts,
            [&](const PngImage& l) { return is_grey(l.header.colour_type) != is_grey(decoded->header.colour_type); });
    if (layouts.empty())
        return Error("No layout keeps the colour profile valid");
    return smallest_of_layouts(layouts, chunk_views(decoded->colour_chunks));
}

Result<Bytes> smallest_png(const RgbaImage& image, std::stop_token stop)
{
    if (auto valid = check_rgba_image(image); !valid)
        return std::move(valid).error();
    return without_exceptions([&] { return smallest_of_layouts(candidate_layouts(image), {}, stop); });
}

Result<Bytes> smallest_png(const PngImage& indexed)
{
    return without_exceptions([&] { return smallest_of_layouts(candidate_layouts(indexed), {}); });
}

Result<Bytes> dithered_palette_png(const PngImage& indexed)
{
    return without_exceptions([&]() -> Result<Bytes> {
        auto compact = compact_palette(indexed);
        if (!compact)
            return std::move(compact).error();
        if (!*compact)
            return smallest_of_layouts(candidate_layouts(indexed), {});
        const PngImage& layout = **compact;
        // The dither leaves no gradient for a row filter to predict: no
        // filter was smallest on every screen measured.
        auto stream = zlib_compress_parallel(
            filtered_rows(layout, FilterStrategy::none), final_level_dithered, machine_threads());
        if (!stream)
            return std::move(stream).error();
        return assemble_png(layout, *stream);
    });
}

Bytes optimise_png(Bytes png)
{
    auto smaller = without_exceptions([&] { return rewrite_png_smallest(png); });
    return smaller && smaller->size() < png.size() ? std::move(smaller).value() : png;
}

} // namespace frameloft
