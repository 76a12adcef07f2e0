#pragma once
#include <QString>

namespace qb::capture {

// "http://" + address + "/axis-cgi/mjpg/video.cgi", the address neither checked nor changed.
QString StreamUrlFor(const QString& address);

} // namespace qb::capture
