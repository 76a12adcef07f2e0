#include "tests/support/event_loop_watch.h"

#include <algorithm>

namespace qb::test {

EventLoopWatch::EventLoopWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    sinceTick_.start();
    timer_.start();
}

void EventLoopWatch::Tick() {
    longestGapMs_ = std::max(longestGapMs_, sinceTick_.restart());
}

qint64 EventLoopWatch::LongestHoldMs() const {
    // A call that holds the loop now has not let the timer tick since.
    return std::max<qint64>(0, std::max(longestGapMs_, sinceTick_.elapsed()) - kIntervalMs);
}

} // namespace qb::test
