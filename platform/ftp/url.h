#pragma once
#include <optional>

#include <QByteArray>
#include <QString>

// Pieces of ftp URLs built from what the user typed. Everything typed is
// percent-encoded, so no text can add a scheme, port, query, fragment or
// ";type=" suffix, or otherwise change the request that is made.
namespace qb::ftp {

// The host part for a server text: a plain host name (letters, digits, '-',
// '.', '_') or an IP address (IPv6 with or without brackets). nullopt for
// anything else: a scheme, port, path, user part, blanks or an empty text.
std::optional<QByteArray> UrlHost(const QString& server);

// The URL path of a folder, starting with '/': each segment percent-encoded,
// '/' kept as the separator, ending with '/'. A folder typed with a leading '/'
// is absolute ("//" in the URL); any other is relative to the login folder.
QByteArray UrlFolderPath(const QString& folder);

// One path segment, percent-encoded (including '/').
QByteArray UrlSegment(const QString& name);

} // namespace qb::ftp
