#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qb::testcam {

struct HttpRequest {
    std::string method;
    std::string target;                         // as sent, with any query
    std::string path;                           // target without the query
    std::map<std::string, std::string> headers; // names in lower case
    std::string Header(const std::string& lowerName) const;
};

// Parses the request head (up to the empty line); nullopt when malformed.
std::optional<HttpRequest> ParseHttpRequest(std::string_view head);

} // namespace qb::testcam
