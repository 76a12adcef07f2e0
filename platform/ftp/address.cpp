/*
 * Turns typed text into an Address by cutting it at "://" and then at the first '/', giving
 * scheme, authority and folder. Each part has its own check, and the first one that fails makes
 * the whole result nullopt, so a caller never gets a half-filled address. Text without "://" skips
 * the scheme, authority and folder steps.
 */
#include "platform/ftp/address.h"

#include <QUrl>

#include "platform/core/outside_text.h"
#include "platform/ftp/url.h"

namespace qb::ftp {
namespace {

std::optional<Protocol> ProtocolOfScheme(const QString& scheme) {
    if (scheme.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0)
        return Protocol::Ftp;
    if (scheme.compare(QLatin1String("ftps"), Qt::CaseInsensitive) == 0)
        return Protocol::Ftps;
    if (scheme.compare(QLatin1String("sftp"), Qt::CaseInsensitive) == 0)
        return Protocol::Sftp;
    return std::nullopt;
}

// "host", "host:port", "[v6]" or "[v6]:port" into the address.
bool ParseAuthority(const QString& authority, Address& address) {
    // The host ends at its closing bracket (IPv6) or at the first ':'.
    const qsizetype hostEnd =
        authority.startsWith(u'[') ? authority.indexOf(u']') + 1 : authority.indexOf(u':');
    // Zero means an empty host, as in ":21", or a '[' without its ']', where indexOf gives -1 and
    // the added 1 makes it 0.
    if (hostEnd == 0)
        return false;
    const QString host = hostEnd < 0 ? authority : authority.left(hostEnd);
    if (!UrlHost(host))
        return false;
    address.host = host;
    const QString rest = hostEnd < 0 ? QString() : authority.mid(hostEnd);
    if (!rest.isEmpty()) {
        if (!rest.startsWith(u':'))
            return false;
        const QString port = rest.mid(1);
        if (port.isEmpty() || port.size() > 5)
            return false;
        // toInt would also take a sign, so "+21" has to be refused here.
        for (QChar c : port) {
            if (c < u'0' || c > u'9')
                return false;
        }
        // At most five digits reach this point, so the value cannot overflow; 99999 falls to the
        // range check.
        address.port = port.toInt();
        if (address.port < 1 || address.port > 65535)
            return false;
    }
    return true;
}

} // namespace

int DefaultPort(Protocol protocol) {
    // Explicit TLS starts on the ordinary FTP control port, so Ftps shares 21.
    return protocol == Protocol::Sftp ? 22 : 21;
}

const char* ProtocolName(Protocol protocol) {
    switch (protocol) {
    case Protocol::Ftp:
        return "FTP";
    case Protocol::Ftps:
        return "FTPS";
    case Protocol::Sftp:
        return "SFTP";
    }
    return "FTP";
}

std::optional<Address> ParseAddress(const QString& typed) {
    if (core::HasUnsafeCharacter(typed))
        return std::nullopt;
    const qsizetype schemeEnd = typed.indexOf(QLatin1String("://"));
    // Without a scheme no port is split off: "host:2121" stays whole in the host, with port 21.
    if (schemeEnd < 0) {
        // A bare host, used as typed: connecting refuses what is not a host.
        return Address{Protocol::Ftp, typed, DefaultPort(Protocol::Ftp), {}};
    }
    const auto protocol = ProtocolOfScheme(typed.left(schemeEnd));
    if (!protocol)
        return std::nullopt;
    const QString rest = typed.mid(schemeEnd + 3);
    // No login inside the address (it would be shown and stored), no query or fragment.
    if (rest.contains(u'@') || rest.contains(u'?') || rest.contains(u'#'))
        return std::nullopt;
    const qsizetype slash = rest.indexOf(u'/');
    Address address;
    address.protocol = *protocol;
    // Set before parsing, since ParseAuthority writes the port only when one is typed.
    address.port = DefaultPort(*protocol);
    if (!ParseAuthority(slash < 0 ? rest : rest.left(slash), address))
        return std::nullopt;
    if (slash >= 0) {
        address.folder = QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
        // Checked again because "%0A" becomes a line break only once decoded.
        if (core::HasUnsafeCharacter(address.folder))
            return std::nullopt;
    }
    return address;
}

} // namespace qb::ftp
