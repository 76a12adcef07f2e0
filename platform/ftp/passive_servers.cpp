/*
 * Keeps two independent sets of servers behind one mutex, both keyed by host and port.
 */
#include "platform/ftp/passive_servers.h"

namespace qb::ftp {

// "FTP.Example.org" on port 21 becomes "ftp.example.org 21", so spellings differing in case share
// one entry.
QString PassiveServers::Key(const QString& host, int port) {
    // Host names are case-insensitive.
    return host.toCaseFolded() + u' ' + QString::number(port);
}

bool PassiveServers::Contains(const QString& host, int port) const {
    const std::lock_guard lock(mutex_);
    return servers_.contains(Key(host, port));
}

void PassiveServers::Add(const QString& host, int port) {
    const std::lock_guard lock(mutex_);
    servers_.insert(Key(host, port));
}

bool PassiveServers::RefusesRenames(const QString& host, int port) const {
    const std::lock_guard lock(mutex_);
    return refusingRenames_.contains(Key(host, port));
}

bool PassiveServers::AddRefusingRenames(const QString& host, int port) {
    // Held across the test and the insert, so of several threads reporting one server a single
    // caller gets true.
    const std::lock_guard lock(mutex_);
    const QString key = Key(host, port);
    if (refusingRenames_.contains(key))
        return false;
    refusingRenames_.insert(key);
    return true;
}

} // namespace qb::ftp
