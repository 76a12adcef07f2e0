/*
 * Runs the event loop in short rounds between checks of a condition, so queued signals and timers
 * get the chance to make it true.
 */
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace qb::test {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Tested before the clock, so even a zero timeout checks it once.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace qb::test
