#pragma once
#include <QString>

namespace qb::media {

// A stream URL taken apart for fetching, showing and logging in.
struct StreamAddress {
    QString fetchUrl;   // without user name and password
    QString displayUrl; // the URL with its password masked
    QString hostPort;   // "host:port", host in lower case, port defaulted from the scheme
                        // (http 80, https 443, rtsp 554, rtsps 322)
    QString user;       // from "user:password@" in the URL, percent-decoded
    QString password;
    bool hasLogin = false; // the URL named a user
};

// Replaces the password of "scheme://user:password@host..." with "***". People
// type passwords raw, so the user part runs to the last '@' before any query.
QString MaskUrlPassword(const QString& url);

StreamAddress ParseStreamAddress(const QString& url);

} // namespace qb::media
