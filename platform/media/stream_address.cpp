#include "platform/media/stream_address.h"

#include <QByteArray>

namespace qb::media {

namespace {

// Where the parts of a URL lie, as indexes into it.
struct UrlParts {
    qsizetype authorityStart = 0; // after "scheme://", or 0
    qsizetype at = -1;            // the '@' ending the user part, or -1
    qsizetype colon = -1;         // the ':' between user and password, or -1
    qsizetype authorityEnd = 0;   // first '/', '?' or '#' after the host
};

UrlParts Split(const QString& url) {
    UrlParts p;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    p.authorityStart = scheme < 0 ? 0 : scheme + 3;
    qsizetype queryStart = url.size();
    for (qsizetype i = p.authorityStart; i < url.size(); ++i) {
        if (url[i] == u'?' || url[i] == u'#') {
            queryStart = i;
            break;
        }
    }
    const qsizetype at = queryStart > p.authorityStart ? url.lastIndexOf(u'@', queryStart - 1) : -1;
    if (at >= p.authorityStart) {
        p.at = at;
        const qsizetype colon = url.indexOf(u':', p.authorityStart);
        if (colon >= 0 && colon < at)
            p.colon = colon;
    }
    const qsizetype hostStart = p.at >= 0 ? p.at + 1 : p.authorityStart;
    p.authorityEnd = url.size();
    for (qsizetype i = hostStart; i < url.size(); ++i) {
        if (url[i] == u'/' || url[i] == u'?' || url[i] == u'#') {
            p.authorityEnd = i;
            break;
        }
    }
    return p;
}

QString Decode(const QString& part) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

} // namespace

QString MaskUrlPassword(const QString& url) {
    const UrlParts p = Split(url);
    if (p.colon < 0 || p.at - p.colon <= 1)
        return url;
    return url.left(p.colon + 1) + QLatin1String("***") + url.mid(p.at);
}

StreamAddress ParseStreamAddress(const QString& url) {
    const UrlParts p = Split(url);
    StreamAddress a;
    a.displayUrl = MaskUrlPassword(url);
    const qsizetype hostStart = p.at >= 0 ? p.at + 1 : p.authorityStart;
    a.fetchUrl = url.left(p.authorityStart) + url.mid(hostStart);
    if (p.at >= 0) {
        a.hasLogin = true;
        const qsizetype userEnd = p.colon >= 0 ? p.colon : p.at;
        a.user = Decode(url.mid(p.authorityStart, userEnd - p.authorityStart));
        if (p.colon >= 0)
            a.password = Decode(url.mid(p.colon + 1, p.at - p.colon - 1));
    }

    const QString hostAndPort = url.mid(hostStart, p.authorityEnd - hostStart);
    QString host = hostAndPort;
    QString port;
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close >= 0) {
            host = hostAndPort.left(close + 1);
            if (hostAndPort.mid(close + 1).startsWith(u':'))
                port = hostAndPort.mid(close + 2);
        }
    } else if (const qsizetype colon = hostAndPort.lastIndexOf(u':'); colon >= 0) {
        host = hostAndPort.left(colon);
        port = hostAndPort.mid(colon + 1);
    }
    if (port.isEmpty()) {
        const QString scheme = url.left(std::max<qsizetype>(p.authorityStart - 3, 0)).toLower();
        port = scheme == QLatin1String("https")   ? QStringLiteral("443")
               : scheme == QLatin1String("rtsp")  ? QStringLiteral("554")
               : scheme == QLatin1String("rtsps") ? QStringLiteral("322")
                                                  : QStringLiteral("80");
    }
    a.hostPort = host.toLower() + u':' + port;
    return a;
}

} // namespace qb::media
