/*
 * Checks the server's side of an HTTP login: computing the digest response, deciding whether a
 * request's Authorization header is acceptable, and parsing the request head. The login test
 * builds raw requests with Get, which runs them through ParseHttpRequest before Accepts sees them,
 * so a parsing fault can fail it too. The digest checks share one fixed nonce and login, which is
 * why the right response can be written out in advance.
 */
#include "tools/testcam/http_auth.h"

#include <gtest/gtest.h>

using namespace qb::testcam;

namespace {

HttpRequest Get(const std::string& target, const std::string& authorization) {
    auto request = ParseHttpRequest(
        "GET " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + authorization + "\r\n\r\n");
    EXPECT_TRUE(request.has_value());
    return *request;
}

} // namespace

TEST(HttpAuth, DigestResponseMatchesTheWorkedExample) {
    // The worked example that comes with the digest scheme's definition.
    EXPECT_EQ(HttpAuth::DigestResponse("Mufasa", "testrealm@host.com", "Circle Of Life", "GET",
                                       "/dir/index.html", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                       "00000001", "0a4f113b", "auth"),
              "6629fae49393a05397450978507c4ef1");
}

TEST(HttpAuth, AcceptsOnlyTheRightLogin) {
    const HttpAuth digest(AuthScheme::Digest, "Mufasa", "Circle Of Life", "testrealm@host.com",
                          "dcd98b7102dd2f0e8b11d0f600bfb0c093");
    const std::string good =
        "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", qop=auth, "
        "nc=00000001, cnonce=\"0a4f113b\", response=\"6629fae49393a05397450978507c4ef1\"";
    EXPECT_TRUE(digest.Accepts(Get("/dir/index.html", good)));
    // The header still names /dir/index.html and its response is right for that; only the
    // request's own target differs.
    EXPECT_FALSE(digest.Accepts(Get("/other.html", good))) << "uri must be the request's";
    std::string tampered = good;
    tampered.replace(tampered.find("6629"), 4, "7629");
    EXPECT_FALSE(digest.Accepts(Get("/dir/index.html", tampered)));
    // The Basic object below accepts this very header, so here it is the scheme alone that is
    // refused.
    EXPECT_FALSE(digest.Accepts(Get("/dir/index.html", "Basic TXVmYXNhOkNpcmNsZSBPZiBMaWZl")));
    EXPECT_NE(digest.Challenge().find("qop=\"auth\""), std::string::npos);

    const HttpAuth basic(AuthScheme::Basic, "Mufasa", "Circle Of Life", "r", "n");
    EXPECT_TRUE(basic.Accepts(Get("/", "Basic TXVmYXNhOkNpcmNsZSBPZiBMaWZl")));
    EXPECT_FALSE(basic.Accepts(Get("/", "Basic TXVmYXNhOndyb25n")));
    EXPECT_FALSE(basic.Accepts(Get("/", "")));
}

TEST(HttpAuth, RequestHeadParsing) {
    auto r = ParseHttpRequest("GET /a/b?x=1 HTTP/1.1\r\nHOST: cam\r\n\r\n");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->path, "/a/b");
    EXPECT_EQ(r->target, "/a/b?x=1");
    // Sent as HOST and asked for as host: the lookup must ignore case.
    EXPECT_EQ(r->Header("host"), "cam");
    for (const char* bad :
         {"", "GET\r\n\r\n", "GET / FTP/1.0\r\n\r\n", "GET / HTTP/1.1\r\nno colon\r\n\r\n"})
        EXPECT_FALSE(ParseHttpRequest(bad).has_value()) << bad;
}
