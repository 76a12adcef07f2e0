/*
 * Reads the process's own memory, threads and open descriptors from Linux's /proc. The status text
 * is parsed first and the descriptor count added to the result; a reading is all or nothing, so a
 * part that cannot be had gives nullopt.
 */
#include "tools/soak/process_resources.h"

#include <dirent.h>

#include <QFile>
#include <QList>

namespace qb::soak {
namespace {

// Open descriptors, not counting the one that lists them.
int CountOwnDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    // The open directory has a descriptor that is listed too: entries 0, 1, 2 and 3 give 3.
    return count - 1;
}

} // namespace

// Both VmRSS and Threads must be present and numeric; fds is left for the caller to fill in.
std::optional<ProcessResources> ParseProcStatus(const QByteArray& status) {
    ProcessResources r;
    bool rss = false, threads = false;
    for (const QByteArray& line : status.split('\n')) {
        // Tabs and runs of spaces become single spaces, so "VmRSS:", a tab and "2048 kB" split
        // into three fields and give 2 MiB.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        if (fields[0] == "VmRSS:") {
            const qlonglong kib = fields[1].toLongLong(&ok);
            rss = ok;
            r.rssMiB = double(kib) / 1024.0;
        } else if (fields[0] == "Threads:") {
            r.threads = fields[1].toInt(&ok);
            threads = ok;
        }
    }
    if (!rss || !threads)
        return std::nullopt;
    return r;
}

std::optional<ProcessResources> ReadOwnResources() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read before counting, so the status file's own descriptor is closed.
    const QByteArray status = file.readAll();
    file.close();
    std::optional<ProcessResources> r = ParseProcStatus(status);
    if (!r)
        return std::nullopt;
    r->fds = CountOwnDescriptors();
    if (r->fds < 0)
        return std::nullopt;
    return r;
}

} // namespace qb::soak
