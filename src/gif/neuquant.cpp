/*
 * Builds a 256-colour palette for a frame and finds the nearest palette entry for any colour. The
 * constructor trains a Network on the raw RGBA bytes with either the AVX2 or the 16-byte vector
 * learner. It then rounds each neuron's fixed-point channels to bytes and builds a SearchIndex
 * sorted by green. index_of consults only that index, which is built once from palette_.
 */
#include "gif/neuquant.hpp"

// Defined before the include, so the learning code compiled in this file uses 16-byte vectors;
// learn_sse2 below wraps it.
#define VECTOR_BYTES 16
#include "gif/neuquant_learning.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace frameloft {
using namespace neuquant_learning;
// palette_ holds NET_SIZE entries and the loops below run to NEURONS, so the two counts must
// match.
static_assert(NEURONS == int(NeuQuant::NET_SIZE));

// The palette sorted by green, with the position in the sorted list at which
// the search for each green value starts.
struct NeuQuant::SearchIndex {
    struct Entry {
        int r, g, b, index;
    };
    Entry entries[NEURONS];
    int start[256];

    explicit SearchIndex(const std::array<Rgb, NET_SIZE>& palette)
    {
        for (int i = 0; i < NEURONS; ++i)
            entries[i] = { palette[i].r, palette[i].g, palette[i].b, i };
        int previous_green = 0;
        int run_start = 0;
        for (int i = 0; i < NEURONS; ++i) {
            int smallest = i;
            for (int j = i + 1; j < NEURONS; ++j)
                if (entries[j].g < entries[smallest].g)
                    smallest = j;
            std::swap(entries[i], entries[smallest]);
            const int green = entries[i].g;
            if (green != previous_green) {
                // Each green value's search starts in the middle of its run: greens 3, 3, 3 at
                // positions 0 to 2 followed by 7 at position 3 give start[3] = 1, and the absent
                // greens 4 to 6 start at 3.
                start[previous_green] = (run_start + i) >> 1;
                for (int v = previous_green + 1; v < green; ++v)
                    start[v] = i;
                previous_green = green;
                run_start = i;
            }
        }
        // Closes the last run the same way; greens above the largest in the palette start at the
        // last entry and search downwards.
        start[previous_green] = (run_start + NEURONS - 1) >> 1;
        for (int v = previous_green + 1; v < 256; ++v)
            start[v] = NEURONS - 1;
    }

    // Searches outwards from the colour's green value in both directions,
    // each until the green difference alone is no better than the best found.
    uint8_t nearest(Rgb colour) const
    {
        // Larger than any possible distance, which is at most 3 × 255 = 765, so the first entry
        // examined always becomes the best.
        int best_distance = 1000;
        int best = 0;
        int up = start[colour.g];
        int down = up - 1;
        while (up < NEURONS || down >= 0) {
            if (up < NEURONS) {
                const Entry& e = entries[up];
                const int green = e.g - colour.g;
                // Entries are sorted by green, so every later entry in this direction differs at
                // least as much in green and none can beat the best.
                if (green >= best_distance) {
                    up = NEURONS;
                } else {
                    ++up;
                    const int distance = std::abs(green) + std::abs(e.b - colour.b) + std::abs(e.r - colour.r);
                    if (distance < best_distance) {
                        best_distance = distance;
                        best = e.index;
                    }
                }
            }
            if (down >= 0) {
                const Entry& e = entries[down];
                const int green = colour.g - e.g;
                if (green >= best_distance) {
                    down = -1;
                } else {
                    --down;
                    const int distance = std::abs(green) + std::abs(e.b - colour.b) + std::abs(e.r - colour.r);
                    if (distance < best_distance) {
                        best_distance = distance;
                        best = e.index;
                    }
                }
            }
        }
        return uint8_t(best);
    }
};

namespace neuquant_learning {

void learn_sse2(Network& net, std::span<const uint8_t> rgba)
{
    learn_all(net, rgba);
}

} // namespace neuquant_learning

NeuQuant::NeuQuant(std::span<const uint8_t> rgba)
{
    // Checked once; the static keeps the answer for every later frame.
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    auto net = std::make_unique<Network>();
    if (has_avx2)
        learn_avx2(*net, rgba);
    else
        learn_sse2(*net, rgba);
    // Drops the extra bits, rounding to nearest.
    const auto colour = [](int32_t value) {
        // Adds half a step before the shift so values round to nearest, then clamps the result
        // into a byte.
        return uint8_t(std::clamp((value + (1 << (NET_BIAS_SHIFT - 1))) >> NET_BIAS_SHIFT, 0, 255));
    };
    for (int i = 0; i < NEURONS; ++i)
        palette_[i] = { colour(net->r[i]), colour(net->g[i]), colour(net->b[i]) };
    search_ = std::make_unique<SearchIndex>(palette_);
}

NeuQuant::~NeuQuant() = default;

uint8_t NeuQuant::index_of(Rgb colour) const
{
    return search_->nearest(colour);
}

} // namespace frameloft
