/*
 * Checks at run time for AVX before calling the one function compiled for it, so x86 processors
 * without AVX never reach that instruction.
 */
#include "platform/media/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qb::media {

#if defined(__x86_64__) || defined(__i386__)

namespace {

__attribute__((target("avx"))) void ZeroUpper() {
    _mm256_zeroupper();
}

} // namespace

void ClearUpperVectorState() {
    if (__builtin_cpu_supports("avx"))
        ZeroUpper();
}

#else

void ClearUpperVectorState() {}

#endif

} // namespace qb::media
