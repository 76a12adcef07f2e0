#pragma once
#include <cstdint>

#include <QString>

namespace qb::capture {

// The text with %Y %m %d %H %M %S %y %j %a %b %A %B %p %I %Z and %% replaced by
// the local time of `seconds` (since 1970), written as the C library writes it
// in the user's language. Any other '%', a lone one included, stays as typed.
QString ExpandTimeConversions(const QString& text, std::int64_t seconds);

} // namespace qb::capture
