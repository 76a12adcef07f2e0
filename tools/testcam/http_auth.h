#pragma once
#include <string>

#include "tools/testcam/http_request.h"

namespace qb::testcam {

enum class AuthScheme { None, Basic, Digest };

// Checks requests against one user and password, Basic or Digest (MD5,
// qop=auth); makes the challenge of a 401 answer.
class HttpAuth {
public:
    HttpAuth(AuthScheme scheme, std::string user, std::string password, std::string realm,
             std::string nonce);

    bool Required() const { return scheme_ != AuthScheme::None; }
    bool Accepts(const HttpRequest& request) const;
    // The WWW-Authenticate header value.
    std::string Challenge() const;

    // The Digest response value for qop=auth (MD5), lower-case hex.
    static std::string DigestResponse(const std::string& user, const std::string& realm,
                                      const std::string& password, const std::string& method,
                                      const std::string& uri, const std::string& nonce,
                                      const std::string& nc, const std::string& cnonce,
                                      const std::string& qop);

private:
    bool AcceptsBasic(const std::string& credentials) const;
    bool AcceptsDigest(const std::string& parameters, const HttpRequest& request) const;

    AuthScheme scheme_;
    std::string user_;
    std::string password_;
    std::string realm_;
    std::string nonce_;
};

} // namespace qb::testcam
