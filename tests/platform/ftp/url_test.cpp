#include <gtest/gtest.h>

#include "platform/ftp/url.h"

namespace qb::ftp {
namespace {

TEST(FtpUrl, PlainHostsAndAddressesAreAccepted) {
    const struct {
        const char* server;
        const char* host;
    } cases[] = {
        {"ftp.example.org", "ftp.example.org"},
        {"localhost", "localhost"},
        {"127.0.0.1", "127.0.0.1"},
        {"my_host-2", "my_host-2"},
        {"::1", "[::1]"},
        {"[::1]", "[::1]"},
        {"fe80::1:2", "[fe80::1:2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const auto host = UrlHost(QString::fromUtf8(c.server));
        ASSERT_TRUE(host.has_value());
        EXPECT_EQ(*host, QByteArray(c.host));
    }
}

TEST(FtpUrl, AnythingButAPlainHostIsRefused) {
    for (const char* server :
         {"", "ftp://127.0.0.1", "127.0.0.1:21", "127.0.0.1/pub", "user@127.0.0.1",
          "user:pw@127.0.0.1", "127.0.0.1#x", "127.0.0.1?x", " 127.0.0.1", "127.0.0.1 ", "a b",
          "host;type=a", "[127.0.0.1]", "[::1]:21", "fe80::1%25eth0", "host\r\nUSER x", "h%2Fx"}) {
        SCOPED_TRACE(server);
        EXPECT_FALSE(UrlHost(QString::fromUtf8(server)).has_value());
    }
}

TEST(FtpUrl, FolderSegmentsAreEncodedAndSlashesKept) {
    const struct {
        const char* folder;
        const char* path;
    } cases[] = {
        {"", "/"},
        {"./", "/./"},
        {"pub", "/pub/"},
        {"pub/", "/pub/"},
        {"pub/in", "/pub/in/"},
        {"/pub/in", "//pub/in/"},
        {"/", "//"},
        {"../up", "/../up/"},
        {"a b#c?d%e;type=a", "/a%20b%23c%3Fd%25e%3Btype%3Da/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(UrlFolderPath(QString::fromUtf8(c.folder)), QByteArray(c.path));
    }
}

TEST(FtpUrl, SegmentEncodesSeparatorsToo) {
    EXPECT_EQ(UrlSegment("a/b #%.jpg"), QByteArray("a%2Fb%20%23%25.jpg"));
    EXPECT_EQ(UrlSegment(QString::fromUtf8("bild-ä.jpg")), QByteArray("bild-%C3%A4.jpg"));
}

} // namespace
} // namespace qb::ftp
