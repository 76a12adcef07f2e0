#include "capture/stream_url.h"

#include "platform/core/outside_text.h"

namespace qb::capture {

bool HasWebScheme(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString StreamUrlFor(const QString& address) {
    const QString scheme = HasWebScheme(address) ? QString() : QStringLiteral("http://");
    return scheme + address + QStringLiteral("/axis-cgi/mjpg/video.cgi");
}

QString SettingsKeyFor(const QString& address) {
    return core::MaskUrlPassword(StreamUrlFor(address));
}

} // namespace qb::capture
