#pragma once

#include <cstddef>

namespace frameloft {

// malloc for large buffers that are about to be written in full: the pages
// of a large block are touched on several threads before it is handed out.
// The first touch of a fresh page is what a large buffer costs (under Wine on
// a virtual machine about 3 ms a megabyte, on one thread), and those faults
// are served in parallel. Never throws; null when memory runs out. Release
// with std::free.
void* allocate_prefaulted(size_t size) noexcept;

} // namespace frameloft
