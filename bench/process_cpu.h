#pragma once
// CPU time of this process, its threads and other processes, for the
// benchmarks that measure whole runs.
#include <sys/types.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include <QDir>
#include <QFile>
#include <QString>

namespace qb::bench {

inline double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds so far of each thread of a process, by thread id, with the
// thread's name.
struct ThreadCpu {
    QString name;
    double seconds = 0;
};
inline std::map<int, ThreadCpu> ThreadCpuTimes(pid_t pid = ::getpid()) {
    std::map<int, ThreadCpu> threads;
    const QString base = QStringLiteral("/proc/%1/task/").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(base + tid + QStringLiteral("/comm"));
        QFile stat(base + tid + QStringLiteral("/schedstat")); // nanoseconds on the CPU first
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        threads[tid.toInt()] = {QString::fromUtf8(comm.readAll()).trimmed(),
                                stat.readAll().split(' ').first().toDouble() * 1e-9};
    }
    return threads;
}

// CPU seconds so far of the live threads of another process.
inline double ProcessCpuSeconds(pid_t pid) {
    double seconds = 0;
    for (const auto& [tid, thread] : ThreadCpuTimes(pid))
        seconds += thread.seconds;
    return seconds;
}

} // namespace qb::bench
