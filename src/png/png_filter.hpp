#pragma once

#include "png/png_format.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace frameloft {

// How each row's filter type is chosen: one of the five PNG filters for every
// row, or per row the filter whose output has the smallest sum of absolute
// values (bytes read as signed), the usual adaptive heuristic.
enum class FilterStrategy { none, sub, up, average, paeth, min_sum };

inline constexpr FilterStrategy all_filter_strategies[] = { FilterStrategy::none, FilterStrategy::sub,
    FilterStrategy::up, FilterStrategy::average, FilterStrategy::paeth, FilterStrategy::min_sum };

// Filters packed rows: the result holds, per row, its filter type byte and
// the filtered bytes. rows.size() is height × row_bytes.
Bytes filter_rows(
    std::span<const uint8_t> rows, size_t row_bytes, size_t height, unsigned step, FilterStrategy strategy);

// Reverses filter_rows into packed rows. False when a row names an unknown
// filter type. filtered.size() is height × (1 + row_bytes).
[[nodiscard]] bool unfilter_rows(
    std::span<const uint8_t> filtered, size_t row_bytes, size_t height, unsigned step, Bytes& rows);

} // namespace frameloft
