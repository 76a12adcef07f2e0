#include "capture/stream_url.h"

#include <QStringList>

#include "platform/core/outside_text.h"

namespace qb::capture {

namespace {

const QString kWebScheme = QStringLiteral("http://");

// Where the parts of a typed address lie. The login is where
// core::FindAddressLogin finds it, so what is masked is what is taken for it.
struct TypedAddress {
    QString scheme;    // lower case, without "://"; empty for a bare address
    QString authority; // host[:port], after any login
    QString path;      // from the first '/', '?' or '#' after the host; may be empty
};

qsizetype SchemeLength(const QString& address) {
    // RFC 3986: a letter, then letters, digits, '+', '-' and '.'.
    const auto letter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (address.isEmpty() || !letter(address[0].unicode()))
        return -1;
    for (qsizetype i = 1; i < address.size(); ++i) {
        const char16_t c = address[i].unicode();
        if (letter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')
            continue;
        return address.mid(i).startsWith(QLatin1String("://")) ? i : -1;
    }
    return -1;
}

TypedAddress Parse(const QString& address) {
    TypedAddress a;
    const qsizetype schemeLength = SchemeLength(address);
    if (schemeLength >= 0)
        a.scheme = address.left(schemeLength).toLower();
    // A bare address is read as the URL it makes.
    const QString url = schemeLength >= 0 ? address : kWebScheme + address;
    const core::AddressLogin login = core::FindAddressLogin(url);
    const qsizetype hostStart = login.at >= 0 ? login.at + 1 : login.start;
    qsizetype hostEnd = url.size();
    for (qsizetype i = hostStart; i < url.size(); ++i) {
        if (url[i] == u'/' || url[i] == u'?' || url[i] == u'#') {
            hostEnd = i;
            break;
        }
    }
    a.authority = url.mid(hostStart, hostEnd - hostStart);
    a.path = url.mid(hostEnd);
    return a;
}

bool HasOwnPath(const TypedAddress& a) {
    return !a.path.isEmpty() && a.path != QLatin1String("/");
}

bool IsWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// "host", "host:port", "[v6]" or "[v6]:port": the host and the port text, or
// false when the brackets do not close.
bool SplitAuthority(const QString& authority, QString& host, QString& port, bool& hasPort) {
    qsizetype hostEnd = authority.size();
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return false;
        hostEnd = close + 1;
        if (hostEnd < authority.size() && authority[hostEnd] != u':')
            return false;
    } else if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        hostEnd = colon;
    }
    host = authority.left(hostEnd);
    if (!authority.startsWith(u'[') && host.contains(u':'))
        return false; // an IPv6 address without its brackets
    hasPort = hostEnd < authority.size();
    port = hasPort ? authority.mid(hostEnd + 1) : QString();
    return true;
}

bool IsPort(const QString& text) {
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const int value = text.toInt();
    return value >= 1 && value <= 65535;
}

} // namespace

bool HasScheme(const QString& address) {
    return SchemeLength(address) >= 0;
}

QString StreamUrlFor(const QString& address) {
    const TypedAddress a = Parse(address);
    // A bare address keeps the rule it always had, whatever follows the host:
    // the keys stored under it stay the cameras' keys.
    if (a.scheme.isEmpty())
        return kWebScheme + address + kDefaultStreamPath;
    if (IsWebScheme(a.scheme) && !HasOwnPath(a))
        return address + kDefaultStreamPath;
    return address;
}

QString SettingsKeyFor(const QString& address) {
    return core::MaskUrlPassword(StreamUrlFor(address));
}

QString MaskedAddress(const QString& address) {
    // Masked as a URL, so that a typed scheme is not mistaken for a login.
    if (HasScheme(address))
        return core::MaskUrlPassword(address);
    return core::MaskUrlPassword(kWebScheme + address).mid(kWebScheme.size());
}

QString WhyAddressRefused(const QString& address) {
    for (QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("The camera address holds a blank or a line break; write a "
                                  "blank as %20.");
    }
    const TypedAddress a = Parse(address);
    const bool rtsp = a.scheme == QLatin1String("rtsp");
    if (!a.scheme.isEmpty() && !IsWebScheme(a.scheme) && !rtsp) {
        if (a.scheme == QLatin1String("rtsps"))
            return QStringLiteral("rtsps:// cameras cannot be played: this system's FFmpeg "
                                  "libraries do not check the camera's certificate, so its "
                                  "login could be read on the way. Use rtsp:// or https://.");
        return QStringLiteral("Cameras are asked by http://, https:// or rtsp:// (or a bare "
                              "host), not by %1://.")
            .arg(a.scheme.left(16));
    }
    QString host;
    QString port;
    bool hasPort = false;
    if (!SplitAuthority(a.authority, host, port, hasPort) || host.isEmpty() ||
        host == QLatin1String("[]"))
        return QStringLiteral("The camera address names no camera: it needs a host name or "
                              "IP address (an IPv6 address in brackets: [fe80::1]).");
    if (hasPort && !IsPort(port))
        return QStringLiteral("The port of the camera address must be a number from 1 to "
                              "65535.");
    if (rtsp && !HasOwnPath(a))
        return QStringLiteral("An rtsp:// address needs the path of the camera's stream "
                              "(rtsp://host/path, as the camera's manual gives it).");
    return {};
}

std::optional<QString> AddressForSettingsKey(const QString& key) {
    if (!HasScheme(key))
        return std::nullopt;
    // What an address could have been: the bare host and port, the same with
    // its scheme, or the whole key as a full address.
    QStringList candidates;
    if (key.endsWith(QLatin1String(kDefaultStreamPath), Qt::CaseInsensitive)) {
        const QString chopped = key.chopped(qsizetype(qstrlen(kDefaultStreamPath)));
        if (chopped.startsWith(kWebScheme, Qt::CaseInsensitive))
            candidates << chopped.mid(kWebScheme.size());
        candidates << chopped;
    }
    candidates << key;
    const auto namesAHost = [](const QString& address) {
        QString host;
        QString port;
        bool hasPort = false;
        return SplitAuthority(Parse(address).authority, host, port, hasPort) && !host.isEmpty();
    };
    // Keys compare by case folding, so a key may be spelled in any case: the
    // spelling that gives it back letter for letter comes first.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const QString& address : candidates) {
            if (!address.isEmpty() && SettingsKeyFor(address).compare(key, cs) == 0)
                return namesAHost(address) ? std::optional<QString>(address) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace qb::capture
