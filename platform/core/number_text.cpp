/*
 * Reads decimal integers from the start of a text and ignores whatever follows the digits. The two
 * signed parsers share ParseSigned and differ in the blanks they skip and in the answer when no
 * digit is found, zero or no value. The byte parser has its own loop, because it refuses numbers
 * that do not fit instead of wrapping them.
 */
#include "platform/core/number_text.h"

namespace qb::core {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Accumulates in unsigned 32 bits so that overlong numbers wrap instead of overflowing.
std::uint32_t ReadDigits(std::string_view text, std::size_t& pos, bool& any) {
    std::uint32_t value = 0;
    any = false;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
        any = true;
        ++pos;
    }
    return value;
}

std::optional<std::int32_t> ParseSigned(std::string_view text, bool (*skip)(char)) {
    std::size_t pos = 0;
    while (pos < text.size() && skip(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    bool any = false;
    std::uint32_t magnitude = ReadDigits(text, pos, any);
    if (!any)
        return std::nullopt;
    // Negation is done in unsigned arithmetic, where it cannot overflow: "-5" gives 0xFFFFFFFB,
    // which converts to -5. Overlong input wraps, so "4294967297" gives 1.
    std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    return static_cast<std::int32_t>(bits);
}

} // namespace

std::int32_t ParseLeadingLong(std::string_view text) {
    return ParseSigned(text, IsSpace).value_or(0);
}

std::optional<std::int32_t> ParseIntegerField(std::string_view text) {
    return ParseSigned(text, IsBlank);
}

// A minus sign is not skipped, so "-1" has no digit at the start and gives no value.
std::optional<std::uint8_t> ParseByteField(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    std::uint64_t value = 0;
    bool any = false;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10u + static_cast<std::uint64_t>(text[pos] - '0');
        // Leaving at the first value over 255 keeps the sum at 2559 or less, however many digits
        // follow. Leading zeros do no harm: "007" gives 7.
        if (value > 255)
            return std::nullopt;
        any = true;
        ++pos;
    }
    if (!any)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

} // namespace qb::core
