/*
 * Turns the raw text of an HTTP request head into a method, target, path and header map. It works
 * in one pass that peels lines off the front of a view: the request line is checked first, then
 * each header line is split at its colon until an empty line or the end. Malformed input gives
 * nullopt, not a partly filled request.
 */
#include "tools/testcam/http_request.h"

#include <algorithm>
#include <cctype>

namespace qb::testcam {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The map's keys are lower case and the lookup is exact, so "Authorization" finds nothing while
// "authorization" does.
std::string HttpRequest::Header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

std::optional<HttpRequest> ParseHttpRequest(std::string_view head) {
    HttpRequest request;
    bool first = true;
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        const std::string_view line = Trim(head.substr(0, end));
        // A last line without a newline consumes the rest, which ends the loop.
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
        if (first) {
            first = false;
            const std::size_t a = line.find(' ');
            // With no first space this search starts at npos and also finds nothing. For "GET
            // /a?x=1 HTTP/1.1", a is 3 and b is 10, so target is "/a?x=1" and path "/a".
            const std::size_t b = line.find(' ', a == std::string_view::npos ? a : a + 1);
            if (a == std::string_view::npos || b == std::string_view::npos)
                return std::nullopt;
            request.method = std::string(line.substr(0, a));
            request.target = std::string(line.substr(a + 1, b - a - 1));
            if (request.target.empty() || line.substr(b + 1).substr(0, 5) != "HTTP/")
                return std::nullopt;
            request.path = request.target.substr(0, request.target.find('?'));
            continue;
        }
        if (line.empty())
            break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        std::string name(Trim(line.substr(0, colon)));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A repeated header replaces the earlier value.
        request.headers[name] = std::string(Trim(line.substr(colon + 1)));
    }
    if (first)
        return std::nullopt;
    return request;
}

} // namespace qb::testcam
