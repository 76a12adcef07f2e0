#include "capture/stream_url.h"

#include "platform/core/outside_text.h"

namespace qb::capture {

bool HasWebScheme(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

namespace {
constexpr QLatin1StringView kStreamPath("/axis-cgi/mjpg/video.cgi");
constexpr QLatin1StringView kHttp("http://");
} // namespace

QString StreamUrlFor(const QString& address) {
    const QString scheme = HasWebScheme(address) ? QString() : QString(kHttp);
    return scheme + address + kStreamPath;
}

QString SettingsKeyFor(const QString& address) {
    return core::MaskUrlPassword(StreamUrlFor(address));
}

std::optional<QString> AddressForSettingsKey(const QString& key) {
    // Keys compare by case folding, so a key may be spelled in any case.
    if (!HasWebScheme(key) || !key.endsWith(kStreamPath, Qt::CaseInsensitive))
        return std::nullopt;
    QString address = key.chopped(kStreamPath.size());
    // "http://https://cam" keeps its first scheme: without it, it would name another key.
    if (address.startsWith(kHttp) && !HasWebScheme(address.mid(kHttp.size())))
        address.remove(0, kHttp.size());
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

} // namespace qb::capture
