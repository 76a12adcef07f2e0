/*
 * Asks the C library afresh on each call; nothing is cached.
 */
#include "platform/core/clock.h"

#include <ctime>

namespace qb::core {

std::int64_t SystemClock::Now() const {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace qb::core
