#include "png/png_optimiser.hpp"

#include "png/png_filter.hpp"
#include "png/png_reader.hpp"
#include "png/png_reduce.hpp"
#include "png/png_writer.hpp"
#include "png/zlib_codec.hpp"

#include <algorithm>
#include <future>
#include <new>
#include <system_error>

namespace frameloft {
namespace {

// Ranking every trial at the final level would cost seconds; a fast level
// orders them nearly the same, and only the leaders pay for the slow one.
constexpr int ranking_level = 3;
constexpr int final_level = 12;
constexpr size_t finalists = 2;

struct Trial {
    const PngImage* layout;
    FilterStrategy filter;
    size_t ranked_size = 0;
};

Bytes filtered_rows(const PngImage& layout, FilterStrategy filter)
{
    size_t row_bytes = size_t(row_byte_count(layout.header));
    return filter_rows(layout.rows, row_bytes, layout.header.height, filter_step(layout.header), filter);
}

Result<Bytes> compressed_rows(const PngImage& layout, FilterStrategy filter, int level)
{
    return ZlibCompressor(level).compress(filtered_rows(layout, filter));
}

// Runs job(item) for every item on threads of its own and collects the results.
template <class Item, class Job>
auto run_parallel(const std::vector<Item>& items, Job job)
{
    std::vector<std::future<decltype(job(items.front()))>> futures;
    for (const Item& item : items) futures.push_back(std::async(std::launch::async, job, std::cref(item)));
    std::vector<decltype(job(items.front()))> results;
    for (auto& future : futures) results.push_back(future.get());
    return results;
}

std::vector<PngChunk> chunk_views(const std::vector<ColourChunk>& chunks)
{
    std::vector<PngChunk> views;
    for (const ColourChunk& chunk : chunks) views.push_back({chunk.type, chunk.data});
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

} // namespace

Result<Bytes> rewrite_png_smallest(std::span<const uint8_t> png)
{
    auto decoded = read_png(png);
    if (!decoded) return std::move(decoded).error();
    std::vector<PngImage> layouts = candidate_layouts(decoded->image);
    // An ICC profile is made for grey or for colour images; keep the kind it was made for.
    if (has_chunk(decoded->colour_chunks, "iCCP"))
        std::erase_if(layouts, [&](const PngImage& l) {
            return is_grey(l.header.colour_type) != is_grey(decoded->header.colour_type);
        });
    if (layouts.empty()) return Error("No layout keeps the colour profile valid");

    std::vector<Trial> trials;
    for (const PngImage& layout : layouts)
        for (FilterStrategy filter : all_filter_strategies) trials.push_back({&layout, filter});
    auto ranked = run_parallel(trials, [](const Trial& t) { return compressed_rows(*t.layout, t.filter, ranking_level); });
    for (size_t i = 0; i < trials.size(); ++i) {
        if (!ranked[i]) return std::move(ranked[i]).error();
        trials[i].ranked_size = ranked[i]->size();
    }
    std::sort(trials.begin(), trials.end(), [](const Trial& l, const Trial& r) { return l.ranked_size < r.ranked_size; });
    trials.resize(std::min(trials.size(), finalists));

    auto streams = run_parallel(trials, [](const Trial& t) { return compressed_rows(*t.layout, t.filter, final_level); });
    size_t best = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i]) return std::move(streams[i]).error();
        if (streams[i]->size() + trials[i].layout->palette.size() + trials[i].layout->transparency.size() <
            streams[best]->size() + trials[best].layout->palette.size() + trials[best].layout->transparency.size())
            best = i;
    }
    return assemble_png(*trials[best].layout, *streams[best], chunk_views(decoded->colour_chunks));
}

Bytes optimise_png(Bytes png)
{
    try {
        auto smaller = rewrite_png_smallest(png);
        if (smaller && smaller->size() < png.size()) return std::move(smaller).value();
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) { // no thread could be started
    }
    return png;
}

} // namespace frameloft
