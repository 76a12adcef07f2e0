/*
 * Builds a ResponseHead from single header lines: the status line, two headers that matter to a
 * stream, and the empty line that ends the head. Take trims a line first, so "\r\n" counts as
 * empty, and compares names without regard to case. Other headers are dropped.
 */
#include "platform/media/response_head.h"

#include <cctype>

namespace qb::media {

namespace {

std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

bool ResponseHead::Take(std::string_view raw) {
    const std::string_view line = TrimLine(raw);
    // Resetting everything here also clears done, so nothing of a redirect's head is left in the
    // answer that follows it.
    if (StartsWithNoCase(line, "HTTP/")) {
        *this = ResponseHead{};
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view rest = line.substr(space + 1);
            // "HTTP/1.1 404 Not Found" gives rest "404 Not Found": status goes 4, 40, 404 and
            // reason becomes "Not Found". Without a leading digit status stays 0.
            for (std::size_t i = 0;
                 i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
                status = status * 10 + (rest[i] - '0');
            const std::size_t reasonAt = rest.find(' ');
            if (reasonAt != std::string_view::npos)
                reason = std::string(TrimLine(rest.substr(reasonAt + 1)));
        }
    } else if (line.empty()) {
        done = true;
        return true;
    } else if (StartsWithNoCase(line, "content-type:")) {
        // 13 is the length of "content-type:", as 9 is that of "location:" below.
        contentType = std::string(TrimLine(line.substr(13)));
    } else if (StartsWithNoCase(line, "location:")) {
        location = std::string(TrimLine(line.substr(9)));
    }
    return false;
}

} // namespace qb::media
