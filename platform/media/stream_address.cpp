/*
 * Splits a camera URL into the parts that fetching, showing and logging in need. The login is
 * located first, and its bounds then fix where the host starts, so an '@' or ':' inside it cannot
 * disturb the host and port.
 */
#include "platform/media/stream_address.h"

#include <QByteArray>

#include "platform/core/outside_text.h"

namespace qb::media {

namespace {

// Runs on parts already cut out, so an escaped delimiter stays data: "p%40ss" becomes "p@ss".
// Escapes are bytes of UTF-8, hence the detour through QByteArray.
QString Decode(const QString& part) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

} // namespace

StreamAddress ParseStreamAddress(const QString& url) {
    const core::AddressLogin p = core::FindAddressLogin(url);
    StreamAddress a;
    a.displayUrl = core::MaskUrlPassword(url);
    const qsizetype hostStart = p.at >= 0 ? p.at + 1 : p.start;
    a.fetchUrl = url.left(p.start) + url.mid(hostStart);
    if (p.at >= 0) {
        a.hasLogin = true;
        const qsizetype userEnd = p.colon >= 0 ? p.colon : p.at;
        a.user = Decode(url.mid(p.start, userEnd - p.start));
        if (p.colon >= 0)
            a.password = Decode(url.mid(p.colon + 1, p.at - p.colon - 1));
    }

    // The host ends at the first '/', '?' or '#' after the login.
    qsizetype hostEnd = url.size();
    for (qsizetype i = hostStart; i < url.size(); ++i) {
        if (url[i] == u'/' || url[i] == u'?' || url[i] == u'#') {
            hostEnd = i;
            break;
        }
    }
    const QString hostAndPort = url.mid(hostStart, hostEnd - hostStart);
    QString host = hostAndPort;
    QString port;
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close >= 0) {
            // The brackets stay on the host and their inner colons are not taken for a port:
            // "[::1]:8080" gives "[::1]" and "8080".
            host = hostAndPort.left(close + 1);
            if (hostAndPort.mid(close + 1).startsWith(u':'))
                port = hostAndPort.mid(close + 2);
        }
    } else if (const qsizetype colon = hostAndPort.lastIndexOf(u':'); colon >= 0) {
        host = hostAndPort.left(colon);
        port = hostAndPort.mid(colon + 1);
    }
    // Also reached by "host:" with nothing after the colon. The clamp matters because left() with
    // a negative count returns the whole string.
    if (port.isEmpty()) {
        const QString scheme = url.left(std::max<qsizetype>(p.start - 3, 0)).toLower();
        port = scheme == QLatin1String("https")   ? QStringLiteral("443")
               : scheme == QLatin1String("rtsp")  ? QStringLiteral("554")
               : scheme == QLatin1String("rtsps") ? QStringLiteral("322")
                                                  : QStringLiteral("80");
    }
    a.hostPort = host.toLower() + u':' + port;
    return a;
}

} // namespace qb::media
