#pragma once
#include <QString>

namespace qb::media {

// A stream URL taken apart for fetching, showing and logging in.
struct StreamAddress {
    QString fetchUrl;   // without user name and password
    QString displayUrl; // the URL with its password masked (core::MaskUrlPassword)
    QString hostPort;   // "host:port", host in lower case, port defaulted from the scheme
                        // (http 80, https 443, rtsp 554, rtsps 322)
    QString user;       // from "user:password@" in the URL, percent-decoded
    QString password;
    bool hasLogin = false; // the URL named a user
};

StreamAddress ParseStreamAddress(const QString& url);

} // namespace qb::media
