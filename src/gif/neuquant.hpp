#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace frameloft {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// Anthony Dekker's NeuQuant (1994): a self-organising map of 256 neurons
// trained on the image's pixels, which become the palette. Sampling factor 1:
// every pixel is presented once, in an order that strides through the image
// by a prime, over 100 learning cycles whose learning rate and neighbourhood
// radius shrink.
class NeuQuant {
public:
    static constexpr unsigned NET_SIZE = 256;

    // Learns from RGBA pixels (alpha ignored); at least one pixel.
    explicit NeuQuant(std::span<const uint8_t> rgba);
    ~NeuQuant();
    NeuQuant(const NeuQuant&) = delete;
    NeuQuant& operator=(const NeuQuant&) = delete;

    const std::array<Rgb, NET_SIZE>& palette() const { return palette_; }

    // The palette entry nearest to a colour (sum of the channel differences).
    uint8_t index_of(Rgb colour) const;

private:
    struct SearchIndex;

    std::array<Rgb, NET_SIZE> palette_;
    std::unique_ptr<SearchIndex> search_;
};

} // namespace frameloft
