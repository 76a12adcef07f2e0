/*
 * Turns typed server and folder texts into URL parts. The host is checked against a short list of
 * characters and refused if it does not fit, while folder names are accepted as they are and
 * percent-encoded.
 */
#include "platform/ftp/url.h"

#include <QUrl>

namespace qb::ftp {
namespace {

bool IsHostNameChar(QChar c) {
    if (c.unicode() < 0x80)
        return c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_';
    // Internationalised names are converted by the client library.
    return c.isLetterOrNumber();
}

// Hex digits, ':' and '.' with at least two colons; the library checks the rest.
bool LooksLikeIpv6(const QString& text) {
    // "host:21" has one colon, so it counts as no address and the host name check then refuses its
    // ':'.
    if (text.count(u':') < 2)
        return false;
    for (QChar c : text) {
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex && c != u':' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

std::optional<QByteArray> UrlHost(const QString& server) {
    if (server.startsWith(u'[') && server.endsWith(u']')) {
        const QString inner = server.mid(1, server.size() - 2);
        if (!LooksLikeIpv6(inner))
            return std::nullopt;
        // Only hex digits, ':' and '.' got past the check, so Latin-1 loses nothing.
        return server.toLatin1();
    }
    // Must come before the character loop, which would refuse the colons of a bare "::1"; it
    // becomes "[::1]".
    if (LooksLikeIpv6(server))
        return '[' + server.toLatin1() + ']';
    if (server.isEmpty())
        return std::nullopt;
    for (QChar c : server) {
        if (!IsHostNameChar(c))
            return std::nullopt;
    }
    return server.toUtf8();
}

QByteArray UrlSegment(const QString& name) {
    return QUrl::toPercentEncoding(name);
}

QByteArray UrlFolderPath(const QString& folder) {
    // "a b/c" gives "/a%20b/c/", "/pub" gives "//pub/" through its empty first segment, and an
    // empty folder gives just "/".
    QByteArray path = "/";
    const QStringList segments = folder.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            path += '/';
        path += UrlSegment(segments[i]);
    }
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

} // namespace qb::ftp
