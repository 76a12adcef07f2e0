#include "bench/counting_malloc.h"

#include <cstddef>

// glibc's own entry points, which these forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

// Initial-exec TLS of the executable: usable from the first allocation on.
thread_local std::uint64_t threadAllocations = 0;

} // namespace

// Defined in the executable, these take the place of glibc's for every
// library of the process; free stays glibc's, which takes what these return.
extern "C" {

void* malloc(std::size_t size) {
    ++threadAllocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    ++threadAllocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    ++threadAllocations;
    return __libc_realloc(pointer, size);
}

} // extern "C"

namespace qb::bench {

std::uint64_t ThreadAllocations() {
    return threadAllocations;
}

} // namespace qb::bench
