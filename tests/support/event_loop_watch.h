#pragma once
#include <QElapsedTimer>
#include <QTimer>

namespace qb::test {

// Measures how long the thread's event loop was held at most while it lives:
// a timer that should fire every few milliseconds notes the longest gap
// between two of its ticks, less its interval. For the record, not for a test
// to assert on.
class EventLoopWatch {
public:
    EventLoopWatch();
    qint64 LongestHoldMs() const;

private:
    void Tick();

    static constexpr int kIntervalMs = 2;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestGapMs_ = 0;
};

} // namespace qb::test
