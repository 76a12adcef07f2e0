#pragma once
#include <functional>

namespace qb::test {

// Processes events until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace qb::test
