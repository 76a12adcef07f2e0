#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace qb::core {

// The C library's atol rule: leading white space, optional sign, decimal digits
// up to the first other character; no digits gives 0. Values beyond 32 bits wrap.
std::int32_t ParseLeadingLong(std::string_view text);

// Integer edit rule: optional blanks, optional sign, at least one decimal digit;
// the rest of the text is ignored. Values beyond 32 bits wrap. nullopt when no
// number begins the text.
std::optional<std::int32_t> ParseIntegerField(std::string_view text);

// Byte edit rule: optional blanks, optional plus, a number from 0 to 255; the
// rest is ignored. nullopt for no number, a minus sign or a value above 255.
std::optional<std::uint8_t> ParseByteField(std::string_view text);

} // namespace qb::core
