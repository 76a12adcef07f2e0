/*
 * Lookups copy a login out under a mutex, so a stream thread can read while another thread changes
 * the map; storing a new or changed login raises a signal, storing an equal one does nothing.
 */
#include "platform/media/login_cache.h"

namespace qb::media {

LoginCache::LoginCache(QObject* parent) : QObject(parent) {}

std::optional<Login> LoginCache::Find(const QString& hostPort) const {
    std::lock_guard lock(mutex_);
    const auto it = logins_.find(hostPort);
    if (it == logins_.end())
        return std::nullopt;
    return it->second;
}

void LoginCache::Store(const QString& hostPort, const Login& login) {
    {
        std::lock_guard lock(mutex_);
        const auto it = logins_.find(hostPort);
        if (it != logins_.end() && it->second == login)
            return;
        logins_.insert_or_assign(hostPort, login);
    }
    // Raised after the lock is released: a directly connected slot may call Find, and one thread
    // must not lock a std::mutex twice.
    Q_EMIT loginStored(hostPort);
}

void LoginCache::Forget(const QString& hostPort, const Login& login) {
    std::lock_guard lock(mutex_);
    const auto it = logins_.find(hostPort);
    if (it != logins_.end() && it->second == login)
        logins_.erase(it);
}

} // namespace qb::media
