#pragma once
#include <QString>

namespace qb::capture {

// Whether the address as typed already begins with "http://" or "https://"
// (letter case aside).
bool HasWebScheme(const QString& address);

// "http://" + address + "/axis-cgi/mjpg/video.cgi". An address typed with its
// scheme keeps it and gets none added, so "http://cam" does not become
// "http://http://cam". Nothing else of the address is checked or changed.
QString StreamUrlFor(const QString& address);

// The key the camera's settings are stored under: its stream URL with any
// password masked.
QString SettingsKeyFor(const QString& address);

} // namespace qb::capture
