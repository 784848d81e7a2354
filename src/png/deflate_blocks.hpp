#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace frameloft {

// Where the last block of a raw DEFLATE stream starts and where the whole
// stream ends, in bits from the start; nullopt when the stream is damaged.
struct DeflateBounds {
    size_t final_block_bit = 0;
    size_t end_bit = 0;
};

// Walks a raw DEFLATE stream block by block, decoding its symbols without
// producing output, to find the final block's header and the stream's end.
std::optional<DeflateBounds> find_deflate_bounds(std::span<const uint8_t> stream);

} // namespace frameloft
