#pragma once
#include <optional>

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

// An address whose settings key is `key`: the stream URL without its stream
// path, and without "http://" (which the stream URL adds again). Nothing for
// a key that is not a stream URL this program makes. A password masked in the
// key stays masked in the address.
std::optional<QString> AddressForSettingsKey(const QString& key);

} // namespace qb::capture
