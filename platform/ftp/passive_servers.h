#pragma once
#include <mutex>

#include <QSet>
#include <QString>

namespace qb::ftp {

// The FTP servers that could not make an active data connection in this run:
// their uploads start in passive mode. One per program, shared by the upload
// threads; nothing of it is stored.
class PassiveServers {
public:
    bool Contains(const QString& host, int port) const;
    void Add(const QString& host, int port);

private:
    static QString Key(const QString& host, int port);

    mutable std::mutex mutex_;
    QSet<QString> servers_;
};

} // namespace qb::ftp
