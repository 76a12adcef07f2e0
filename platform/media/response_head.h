#pragma once
#include <string>
#include <string_view>

namespace qb::media {

// The head of an HTTP response, taken one header line at a time as libcurl
// hands them over. A status line starts a new response (after a redirect or
// an authentication round).
struct ResponseHead {
    int status = 0;          // up to three digits after "HTTP/x "; 0 when none
    std::string reason;      // reason phrase as sent
    std::string contentType; // Content-Type value
    std::string location;    // Location value: where a redirect points
    bool done = false;       // the empty line ending the head has come

    // Takes one line, with or without its line end; true when it was the
    // empty line that ends a head.
    bool Take(std::string_view line);
    bool Success() const { return done && status >= 200 && status < 300; }
};

} // namespace qb::media
