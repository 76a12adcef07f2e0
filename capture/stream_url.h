#pragma once
#include <optional>

#include <QString>

namespace qb::capture {

// The path every camera address without one of its own is given: the
// motion-JPEG stream of the cameras the program was first made for.
inline constexpr const char* kDefaultStreamPath = "/axis-cgi/mjpg/video.cgi";

// Whether the address as typed begins with a scheme ("name://", letter case
// aside), whichever scheme it is.
bool HasScheme(const QString& address);

// The camera's stream URL. A bare "host[:port]", and "http://host[:port]" or
// "https://host[:port]" without a path, get "http://" (unless typed) and the
// default path appended, as they always did, so their settings keys stay as
// stored; so does a bare "host[:port]/path". An address typed
// with its scheme and a path ("http://cam/video.mjpg", "rtsp://cam/live") is
// the camera's full address, used as typed. Nothing is checked here (see
// WhyAddressRefused).
QString StreamUrlFor(const QString& address);

// The key the camera's settings are stored under: its stream URL with any
// password masked.
QString SettingsKeyFor(const QString& address);

// The address as the history list shows it: as typed, with any password masked.
QString MaskedAddress(const QString& address);

// Why the camera at this address cannot be asked, in words for the user (no
// part of the address in them, so no password either); empty when it can. A
// refused address is never sent anywhere.
QString WhyAddressRefused(const QString& address);

// An address whose settings key is `key`: one that StreamUrlFor turns into
// the key again (the bare host where the key is the default path's, else the
// key itself as a full address). Nothing for a key that is no stream URL this
// program makes, or names no host. A password masked in the key stays masked.
std::optional<QString> AddressForSettingsKey(const QString& key);

} // namespace qb::capture
