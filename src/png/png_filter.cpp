#include "png/png_filter.hpp"

#include <algorithm>
#include <cstdlib>

namespace frameloft {
namespace {

uint8_t paeth_predictor(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return pb <= pc ? uint8_t(b) : uint8_t(c);
}

// Writes one row filtered with type (0 to 4) to out; prior is the previous
// packed row, or all zero for the first. One loop per type keeps the inner
// loops free of branches.
void filter_row(const uint8_t* row, const uint8_t* prior, size_t n, unsigned step, int type, uint8_t* out)
{
    size_t lead = std::min<size_t>(step, n);
    switch (type) {
    case 1:
        for (size_t i = 0; i < lead; ++i)
            out[i] = row[i];
        for (size_t i = lead; i < n; ++i)
            out[i] = uint8_t(row[i] - row[i - step]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(row[i] - prior[i]);
        break;
    case 3:
        for (size_t i = 0; i < lead; ++i)
            out[i] = uint8_t(row[i] - prior[i] / 2);
        for (size_t i = lead; i < n; ++i)
            out[i] = uint8_t(row[i] - (row[i - step] + prior[i]) / 2);
        break;
    case 4:
        for (size_t i = 0; i < lead; ++i)
            out[i] = uint8_t(row[i] - prior[i]);
        for (size_t i = lead; i < n; ++i)
            out[i] = uint8_t(row[i] - paeth_predictor(row[i - step], prior[i], prior[i - step]));
        break;
    default:
        std::copy(row, row + n, out);
        break;
    }
}

uint64_t signed_sum(const uint8_t* bytes, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}

int fixed_type(FilterStrategy strategy)
{
    switch (strategy) {
    case FilterStrategy::sub:
        return 1;
    case FilterStrategy::up:
        return 2;
    case FilterStrategy::average:
        return 3;
    case FilterStrategy::paeth:
        return 4;
    default:
        return 0;
    }
}

} // namespace

Bytes filter_rows(
    std::span<const uint8_t> rows, size_t row_bytes, size_t height, unsigned step, FilterStrategy strategy)
{
    Bytes out(height * (row_bytes + 1));
    Bytes zero(row_bytes, 0);
    Bytes trial(strategy == FilterStrategy::min_sum ? row_bytes : 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = rows.data() + y * row_bytes;
        const uint8_t* prior = y > 0 ? row - row_bytes : zero.data();
        uint8_t* target = out.data() + y * (row_bytes + 1);
        int type = fixed_type(strategy);
        if (strategy == FilterStrategy::min_sum) {
            uint64_t best = UINT64_MAX;
            for (int candidate = 0; candidate <= 4; ++candidate) {
                filter_row(row, prior, row_bytes, step, candidate, trial.data());
                uint64_t sum = signed_sum(trial.data(), row_bytes);
                if (sum < best)
                    best = sum, type = candidate;
            }
        }
        target[0] = uint8_t(type);
        filter_row(row, prior, row_bytes, step, type, target + 1);
    }
    return out;
}

bool unfilter_rows(std::span<const uint8_t> filtered, size_t row_bytes, size_t height, unsigned step, Bytes& rows)
{
    rows.assign(height * row_bytes, 0);
    Bytes zero(row_bytes, 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = filtered.data() + y * (row_bytes + 1);
        uint8_t* row = rows.data() + y * row_bytes;
        const uint8_t* prior = y > 0 ? row - row_bytes : zero.data();
        int type = in[0];
        ++in;
        if (type > 4)
            return false;
        for (size_t i = 0; i < row_bytes; ++i) {
            int a = i >= step ? row[i - step] : 0;
            int b = prior[i];
            int c = i >= step ? prior[i - step] : 0;
            int predicted = 0;
            switch (type) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth_predictor(a, b, c);
                break;
            default:
                break;
            }
            row[i] = uint8_t(in[i] + predicted);
        }
    }
    return true;
}

} // namespace frameloft
