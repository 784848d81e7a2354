#include "png/png_optimiser.hpp"

#include "common/worker_pool.hpp"
#include "png/png_filter.hpp"
#include "png/png_reader.hpp"
#include "png/png_reduce.hpp"
#include "png/png_writer.hpp"
#include "png/zlib_codec.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace frameloft {
namespace {

// Ranking every trial at the final level would cost seconds; a fast level
// orders them nearly the same, and only the leaders pay for the slow one.
constexpr int ranking_level = 3;
// Palette indices are a third of the RGB bytes and gain most from the
// slowest level; RGB gains little more from 12 than from 11 at twice the time.
constexpr int final_level_indexed = 12;
constexpr int final_level_other = 11;
constexpr size_t max_finalists = 2;
// A runner-up is compressed at the final level only when its ranked size
// is this close to the leader's; further behind it never overtakes.
constexpr double finalist_margin = 1.02;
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

size_t ranking_size(const PngImage& sample, FilterStrategy filter)
{
    auto stream = ZlibCompressor(ranking_level).compress(filtered_rows(sample, filter));
    return stream ? stream->size() : SIZE_MAX;
}

// The finalists share the machine's threads.
Result<Bytes> final_rows(const PngImage& layout, FilterStrategy filter, size_t finalists)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    int level = layout.header.colour_type == ColourType::indexed ? final_level_indexed : final_level_other;
    return zlib_compress_parallel(filtered_rows(layout, filter), level, std::max(1u, unsigned(threads / finalists)));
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
Result<Bytes> smallest_of_layouts(const std::vector<PngImage>& layouts, std::span<const PngChunk> chunks)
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
    auto ranked = run_parallel(trials, threaded, [](const Trial& t) { return ranking_size(*t.sample, t.filter); });
    for (size_t i = 0; i < trials.size(); ++i)
        trials[i].ranked_size = ranked[i];
    std::sort(
        trials.begin(), trials.end(), [](const Trial& l, const Trial& r) { return l.ranked_size < r.ranked_size; });
    size_t finalists = 1;
    while (finalists < std::min(trials.size(), max_finalists)
        && double(trials[finalists].ranked_size) <= double(trials[0].ranked_size) * finalist_margin)
        ++finalists;
    trials.resize(finalists);

    auto streams = run_parallel(
        trials, threaded, [finalists](const Trial& t) { return final_rows(*t.layout, t.filter, finalists); });
    size_t best = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i])
            return std::move(streams[i]).error();
        if (streams[i]->size() + trials[i].layout->palette.size() + trials[i].layout->transparency.size()
            < streams[best]->size() + trials[best].layout->palette.size() + trials[best].layout->transparency.size())
            best = i;
    }
    return assemble_png(*trials[best].layout, *streams[best], chunks);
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

} // namespace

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

Result<Bytes> smallest_png(const RgbaImage& image)
{
    return without_exceptions([&] { return smallest_of_layouts(candidate_layouts(image), {}); });
}

Result<Bytes> smallest_png(const PngImage& indexed)
{
    return without_exceptions([&] { return smallest_of_layouts(candidate_layouts(indexed), {}); });
}

Bytes optimise_png(Bytes png)
{
    auto smaller = without_exceptions([&] { return rewrite_png_smallest(png); });
    return smaller && smaller->size() < png.size() ? std::move(smaller).value() : png;
}

} // namespace frameloft
