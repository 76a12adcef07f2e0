#include "capture/stream_url.h"

namespace qb::capture {

QString StreamUrlFor(const QString& address) {
    return QStringLiteral("http://") + address + QStringLiteral("/axis-cgi/mjpg/video.cgi");
}

} // namespace qb::capture
