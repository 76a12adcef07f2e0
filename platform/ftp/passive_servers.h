#pragma once
#include <mutex>

#include <QSet>
#include <QString>

namespace qb::ftp {

// What this run learned of the upload servers: those that could not make an
// active data connection (their uploads start in passive mode) and those that
// refused to rename a file into place (they get each file under its name
// directly). One per program, shared by the upload threads; nothing of it is
// stored.
class PassiveServers {
public:
    bool Contains(const QString& host, int port) const;
    void Add(const QString& host, int port);

    bool RefusesRenames(const QString& host, int port) const;
    // True when the server was not known to refuse them before.
    bool AddRefusingRenames(const QString& host, int port);

private:
    static QString Key(const QString& host, int port);

    mutable std::mutex mutex_;
    QSet<QString> servers_;
    QSet<QString> refusingRenames_;
};

} // namespace qb::ftp
