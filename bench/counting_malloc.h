#pragma once
// Counts the allocations of the process (malloc, calloc, realloc, and so
// operator new), so that a benchmark can tell what one step allocates. The
// program that links counting_malloc.cpp has its allocations counted; glibc's
// allocator still does the work.
#include <cstdint>

namespace qb::bench {

// Allocations made so far by the calling thread.
std::uint64_t ThreadAllocations();

} // namespace qb::bench
