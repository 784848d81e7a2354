#pragma once

// The learning of NeuQuant, written once for vectors of any width and compiled
// for each instruction set the encoder dispatches to (SSE2 always, AVX2 where
// the processor has it). Integer arithmetic only: every width gives the same
// network. Included only by the files that instantiate it.

#include "gif/neuquant_network.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace frameloft::neuquant_learning {

namespace {

// The constants of the published algorithm.
constexpr int CYCLES = 100; // learning cycles
constexpr int SAMPLE_FACTOR = 1; // every pixel is learnt from
constexpr int PRIMES[] = { 499, 491, 487, 503 }; // strides through the image

constexpr int INT_BIAS_SHIFT = 16; // frequencies and biases
constexpr int INT_BIAS = 1 << INT_BIAS_SHIFT;
constexpr int GAMMA_SHIFT = 10;
constexpr int BETA_SHIFT = 10;
constexpr int BETA = INT_BIAS >> BETA_SHIFT;
constexpr int BETA_GAMMA = INT_BIAS << (GAMMA_SHIFT - BETA_SHIFT);

constexpr int INIT_RAD = NEURONS >> 3; // the neighbourhood starts at 32 neurons
constexpr int RADIUS_BIAS_SHIFT = 6;
constexpr int INIT_RADIUS = INIT_RAD << RADIUS_BIAS_SHIFT;
constexpr int RADIUS_DEC = 30; // the radius shrinks by 1/30 each cycle

constexpr int ALPHA_BIAS_SHIFT = 10;
constexpr int INIT_ALPHA = 1 << ALPHA_BIAS_SHIFT;
constexpr int ALPHA_DEC = 30 + (SAMPLE_FACTOR - 1) / 3; // and the learning rate likewise
constexpr int RAD_BIAS_SHIFT = 8;
constexpr int RAD_BIAS = 1 << RAD_BIAS_SHIFT;
constexpr int ALPHA_RAD_BIAS = 1 << (ALPHA_BIAS_SHIFT + RAD_BIAS_SHIFT);

// VECTOR_BYTES neurons' worth of 32-bit lanes at a time.
using Lanes = int32_t __attribute__((vector_size(VECTOR_BYTES)));
constexpr int LANES = VECTOR_BYTES / 4;

Lanes load(const int32_t* from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

void store(int32_t* to, Lanes lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

Lanes absolute(Lanes v)
{
    return v < 0 ? -v : v;
}

Lanes first_positions()
{
    Lanes positions;
    for (int i = 0; i < LANES; ++i)
        positions[i] = i;
    return positions;
}

// Finds the neuron closest to the colour and the one with the least biased
// distance; makes the closest one more likely to win and the others less
// likely to lose from now on. Returns the biased winner, the one that learns.
int contest(Network& net, int32_t r, int32_t g, int32_t b)
{
    Lanes best_distance = Lanes {} + INT_MAX;
    Lanes best_biased = Lanes {} + INT_MAX;
    Lanes best_position = {};
    Lanes best_biased_position = {};
    Lanes position = first_positions();
    for (int i = 0; i < NEURONS; i += LANES) {
        const Lanes distance
            = absolute(load(net.r + i) - r) + absolute(load(net.g + i) - g) + absolute(load(net.b + i) - b);
        Lanes bias = load(net.bias + i);
        const Lanes biased = distance - (bias >> (INT_BIAS_SHIFT - NET_BIAS_SHIFT));
        const Lanes closer = distance < best_distance;
        best_distance = closer ? distance : best_distance;
        best_position = closer ? position : best_position;
        const Lanes closer_biased = biased < best_biased;
        best_biased = closer_biased ? biased : best_biased;
        best_biased_position = closer_biased ? position : best_biased_position;

        Lanes freq = load(net.freq + i);
        const Lanes beta_freq = freq >> BETA_SHIFT;
        store(net.freq + i, freq - beta_freq);
        store(net.bias + i, bias + (beta_freq << GAMMA_SHIFT));
        position += LANES;
    }
    // Among equal distances the lowest position wins, as in a plain scan.
    int closest = best_position[0], closest_distance = best_distance[0];
    int winner = best_biased_position[0], winner_distance = best_biased[0];
    for (int lane = 1; lane < LANES; ++lane) {
        if (best_distance[lane] < closest_distance
            || (best_distance[lane] == closest_distance && best_position[lane] < closest)) {
            closest_distance = best_distance[lane];
            closest = best_position[lane];
        }
        if (best_biased[lane] < winner_distance
            || (best_biased[lane] == winner_distance && best_biased_position[lane] < winner)) {
            winner_distance = best_biased[lane];
            winner = best_biased_position[lane];
        }
    }
    net.freq[closest] += BETA;
    net.bias[closest] -= BETA_GAMMA;
    return winner;
}

// Moves the winner towards the colour by alpha / INIT_ALPHA.
void alter_single(Network& net, int alpha, int i, int32_t r, int32_t g, int32_t b)
{
    net.r[i] -= (alpha * (net.r[i] - r)) / INIT_ALPHA;
    net.g[i] -= (alpha * (net.g[i] - g)) / INIT_ALPHA;
    net.b[i] -= (alpha * (net.b[i] - b)) / INIT_ALPHA;
}

// The weights of the winner's neighbours by their distance from it, mirrored
// around the middle (the winner itself, weight 0), so that both sides are
// moved in one loop.
struct Neighbourhood {
    int rad = 0;
    int32_t weight[2 * INIT_RAD + 1] = {};

    void set(int new_rad, int alpha)
    {
        rad = new_rad;
        std::fill(std::begin(weight), std::end(weight), 0);
        for (int d = 1; d < rad; ++d) {
            const int32_t w = alpha * (((rad * rad - d * d) * RAD_BIAS) / (rad * rad));
            weight[INIT_RAD + d] = w;
            weight[INIT_RAD - d] = w;
        }
    }
};

// Moves the neurons within the radius around the winner towards the colour,
// the nearer ones more.
void alter_neighbours(Network& net, const Neighbourhood& hood, int i, int32_t r, int32_t g, int32_t b)
{
    const int lo = std::max(i - hood.rad + 1, 0);
    const int hi = std::min(i + hood.rad - 1, NEURONS - 1);
    const int32_t* weight = hood.weight + INIT_RAD - i;
    for (int j = lo; j <= hi; ++j) {
        const int32_t w = weight[j];
        net.r[j] -= (w * (net.r[j] - r)) / ALPHA_RAD_BIAS;
        net.g[j] -= (w * (net.g[j] - g)) / ALPHA_RAD_BIAS;
        net.b[j] -= (w * (net.b[j] - b)) / ALPHA_RAD_BIAS;
    }
}

int stride_for(size_t pixels)
{
    for (int prime : PRIMES)
        if (pixels % size_t(prime) != 0)
            return prime;
    return PRIMES[std::size(PRIMES) - 1];
}

void learn_all(Network& net, std::span<const uint8_t> rgba)
{
    for (int i = 0; i < NEURONS; ++i) {
        net.r[i] = net.g[i] = net.b[i] = (i << (NET_BIAS_SHIFT + 8)) / NEURONS;
        net.freq[i] = INT_BIAS / NEURONS;
        net.bias[i] = 0;
    }
    const size_t pixels = rgba.size() / 4;
    const size_t samples = pixels / SAMPLE_FACTOR;
    const size_t per_cycle = std::max<size_t>(1, samples / CYCLES);
    const size_t stride = size_t(stride_for(pixels)) % pixels;

    int alpha = INIT_ALPHA;
    int radius = INIT_RADIUS;
    Neighbourhood hood;
    const auto shrink_radius = [&] {
        const int rad = radius >> RADIUS_BIAS_SHIFT;
        hood.set(rad <= 1 ? 0 : rad, alpha);
    };
    shrink_radius();

    size_t position = 0;
    for (size_t i = 0; i < samples;) {
        const uint8_t* pixel = rgba.data() + position * 4;
        const int32_t r = int32_t(pixel[0]) << NET_BIAS_SHIFT;
        const int32_t g = int32_t(pixel[1]) << NET_BIAS_SHIFT;
        const int32_t b = int32_t(pixel[2]) << NET_BIAS_SHIFT;
        const int winner = contest(net, r, g, b);
        alter_single(net, alpha, winner, r, g, b);
        if (hood.rad != 0)
            alter_neighbours(net, hood, winner, r, g, b);

        position += stride;
        if (position >= pixels)
            position -= pixels;
        if (++i % per_cycle == 0) {
            alpha -= alpha / ALPHA_DEC;
            radius -= radius / RADIUS_DEC;
            shrink_radius();
        }
    }
}

} // namespace
} // namespace frameloft::neuquant_learning
