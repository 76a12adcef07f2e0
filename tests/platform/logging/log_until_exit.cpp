// Logs as the program does up to its last moment, as whatever user runs it:
//   log_until_exit PATH
// A line, the end of the run (the log closed, as the program's end closes it),
// then a thread still running logs more lines and the program ends with _Exit.
// Where it may, it runs on one processor with a real-time priority, so the
// log's writer gets no time after the end, as on a loaded machine.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <thread>

#include "platform/logging/activity_log.h"
#include <QLoggingCategory>

namespace {
// A category of the program's, as the log takes them.
Q_LOGGING_CATEGORY(lcApp, "quillbeam.app")
} // namespace

namespace {

constexpr int kLinesAfterTheEnd = 100;

void KeepToOneProcessor() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    KeepToOneProcessor(); // the log's writer, started next, too
    qb::logging::ActivityLog log(QString::fromLocal8Bit(argv[1]));
    if (!log.InstallMessageHandler())
        return 3;
    qCInfo(lcApp) << "a line of the run";
    log.Close();
    // Threads started from here on take the priority along.
    const sched_param realTime{1};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
    std::thread late([] {
        for (int i = 0; i < kLinesAfterTheEnd; ++i)
            qCInfo(lcApp) << "a line after the end" << i;
    });
    late.join();
    std::fflush(nullptr);
    std::_Exit(0);
}
