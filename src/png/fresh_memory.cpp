#include "png/fresh_memory.hpp"

#include "common/worker_pool.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>

namespace frameloft {
namespace {

// Smaller blocks are touched before the workers would have picked them up.
constexpr size_t parallel_touch_bytes = size_t { 4 } << 20;
// Page faults stop scaling beyond a few threads.
constexpr unsigned max_touch_threads = 4;
constexpr size_t page_bytes = 4096;

void touch(char* begin, char* end)
{
    for (volatile char* page = begin; page < end; page += page_bytes)
        *page = 0;
}

} // namespace

void* allocate_prefaulted(size_t size) noexcept
{
    char* block = static_cast<char*>(std::malloc(size));
    if (!block || size < parallel_touch_bytes)
        return block;
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, max_touch_threads);
    size_t slice = (size / threads + page_bytes - 1) / page_bytes * page_bytes;
    try {
        run_on_workers((size + slice - 1) / slice,
            [&](size_t i) { touch(block + i * slice, block + std::min(size, (i + 1) * slice)); });
    } catch (const std::exception&) {
        // The pages are touched where the caller writes them.
    }
    return block;
}

} // namespace frameloft
