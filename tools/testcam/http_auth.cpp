/*
 * Decides whether a request carries the configured login, and builds the challenge sent when it
 * does not. For Basic the decoded text is compared with the expected user and password; for Digest
 * the expected response is computed from the stored login and compared with the client's. Checking
 * changes no member, so client threads can share one object without a lock.
 */
#include "tools/testcam/http_auth.h"

#include <cctype>
#include <map>

#include <QByteArray>
#include <QCryptographicHash>

namespace qb::testcam {

namespace {

std::string Md5Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// key=value, key="value" pairs separated by commas.
std::map<std::string, std::string> ParseParameters(const std::string& s) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == ',' || s[pos] == '\t'))
            ++pos;
        // Text left without an equals sign, such as trailing spaces, ends the parse; pairs found
        // so far are kept.
        const std::size_t eq = s.find('=', pos);
        if (eq == std::string::npos)
            break;
        std::string key = s.substr(pos, eq - pos);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        pos = eq + 1;
        std::string value;
        // Quoted values may hold commas: username="a,b", nc=00000001 gives a,b and 00000001. A
        // backslash makes the next character literal, so a quote can be part of the value.
        if (pos < s.size() && s[pos] == '"') {
            ++pos;
            while (pos < s.size() && s[pos] != '"') {
                if (s[pos] == '\\' && pos + 1 < s.size())
                    ++pos;
                value += s[pos++];
            }
            // Steps over the closing quote. If it was missing, the position passes the end and the
            // loop finishes.
            ++pos;
        } else {
            const std::size_t end = s.find(',', pos);
            value = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            pos = end == std::string::npos ? s.size() : end;
        }
        // Keys are lowered so lookups need one spelling; values keep their case. A repeated key
        // keeps its last value.
        for (auto& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out[key] = value;
    }
    return out;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

HttpAuth::HttpAuth(AuthScheme scheme, std::string user, std::string password, std::string realm,
                   std::string nonce)
    : scheme_(scheme), user_(std::move(user)), password_(std::move(password)),
      realm_(std::move(realm)), nonce_(std::move(nonce)) {}

// The client must use the configured scheme, so Basic credentials are refused when Digest is set.
// The scheme name may be in any case, and the offsets 6 and 7 skip it with its space.
bool HttpAuth::Accepts(const HttpRequest& request) const {
    if (scheme_ == AuthScheme::None)
        return true;
    const std::string value = request.Header("authorization");
    if (scheme_ == AuthScheme::Basic && StartsWithNoCase(value, "basic "))
        return AcceptsBasic(value.substr(6));
    if (scheme_ == AuthScheme::Digest && StartsWithNoCase(value, "digest "))
        return AcceptsDigest(value.substr(7), request);
    return false;
}

std::string HttpAuth::Challenge() const {
    if (scheme_ == AuthScheme::Basic)
        return "Basic realm=\"" + realm_ + "\"";
    return "Digest realm=\"" + realm_ + "\", qop=\"auth\", nonce=\"" + nonce_ + "\", algorithm=MD5";
}

// Comparing the joined text avoids splitting at a colon, which the password may itself contain.
bool HttpAuth::AcceptsBasic(const std::string& credentials) const {
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(credentials));
    return decoded.toStdString() == user_ + ":" + password_;
}

bool HttpAuth::AcceptsDigest(const std::string& parameters, const HttpRequest& request) const {
    // A copy that may change, because looking up a missing key adds it as empty text; a missing
    // field is thus compared as empty.
    auto p = ParseParameters(parameters);
    // The uri must match the request's own target, so a response computed for one path does not
    // open another.
    if (p["username"] != user_ || p["realm"] != realm_ || p["nonce"] != nonce_ ||
        p["uri"] != request.target || p["qop"] != "auth")
        return false;
    // The field is optional and its absence means MD5.
    if (!p["algorithm"].empty() && p["algorithm"] != "MD5")
        return false;
    // The count and cnonce are the client's choice and are taken from its header; the password
    // comes from this side.
    return p["response"] == DigestResponse(user_, realm_, password_, request.method, p["uri"],
                                           nonce_, p["nc"], p["cnonce"], p["qop"]);
}

std::string HttpAuth::DigestResponse(const std::string& user, const std::string& realm,
                                     const std::string& password, const std::string& method,
                                     const std::string& uri, const std::string& nonce,
                                     const std::string& nc, const std::string& cnonce,
                                     const std::string& qop) {
    // The first hash covers the login, the second the request. The last joins them with the nonce
    // values, working on their hex text rather than raw bytes, so the lower-case digits matter.
    const std::string ha1 = Md5Hex(user + ":" + realm + ":" + password);
    const std::string ha2 = Md5Hex(method + ":" + uri);
    return Md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}

} // namespace qb::testcam
