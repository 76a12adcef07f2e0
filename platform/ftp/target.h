#pragma once
#include <QString>

namespace qb::ftp {

// Where a camera's images are uploaded to, as the user typed it.
struct Target {
    QString server;   // a plain host name or address
    QString folder;   // on the server; empty: the login folder
    QString user;     // empty: the client library's anonymous login
    QString password; // never stored, logged or shown

    bool operator==(const Target&) const = default;
};

} // namespace qb::ftp
