#include <gtest/gtest.h>

#include "platform/ftp/address.h"

namespace qb::ftp {
namespace {

TEST(FtpAddress, BareHostsAndAddressesAreRead) {
    const struct {
        const char* typed;
        Address read;
    } cases[] = {
        // A bare host is FTP on port 21 as ever, used as typed.
        {"ftp.example.org", {Protocol::Ftp, "ftp.example.org", 21, ""}},
        {"127.0.0.1:21", {Protocol::Ftp, "127.0.0.1:21", 21, ""}},
        {"ftp://ftp.example.org", {Protocol::Ftp, "ftp.example.org", 21, ""}},
        {"FTP://host:2121/", {Protocol::Ftp, "host", 2121, ""}},
        {"ftp://host/pics/door", {Protocol::Ftp, "host", 21, "pics/door"}},
        {"ftp://host//var/pics", {Protocol::Ftp, "host", 21, "/var/pics"}},
        {"ftp://host/my%20dir%20%231", {Protocol::Ftp, "host", 21, "my dir #1"}},
        {"ftps://host", {Protocol::Ftps, "host", 21, ""}},
        {"ftps://[::1]:990/up", {Protocol::Ftps, "[::1]", 990, "up"}},
        {"sftp://host", {Protocol::Sftp, "host", 22, ""}},
        {"sftp://192.0.2.7:2222/cams", {Protocol::Sftp, "192.0.2.7", 2222, "cams"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto address = ParseAddress(QString::fromUtf8(c.typed));
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->protocol, c.read.protocol);
        EXPECT_EQ(address->host, c.read.host);
        EXPECT_EQ(address->port, c.read.port);
        EXPECT_EQ(address->folder, c.read.folder);
    }
}

TEST(FtpAddress, AnythingElseIsRefused) {
    for (const char* typed : {
             "http://host",              // another scheme
             "file:///etc/passwd",       //
             "ftpes://host",             //
             "ftp://user@host",          // a login inside the address
             "ftp://user:secret@host",   //
             "sftp://:secret@host/",     //
             "ftp://host?type=a",        // a query or fragment
             "ftp://host/#x",            //
             "ftp://",                   // no host
             "ftp:///folder",            //
             "ftp://host:",              // a bad port
             "ftp://host:0",             //
             "ftp://host:65536",         //
             "ftp://host:21x",           //
             "ftp://host:+21",           //
             "ftp://ho st",              // not a host
             "ftp://[::1",               //
             "ftp://[::1]x",             //
             "ftp://host/a\r\nDELE b",   // a line break anywhere
             "ftp://host/a%0d%0aDELE b", //
             "host\r\nQUIT",             //
             "host\n",                   //
         }) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(ParseAddress(QString::fromUtf8(typed)).has_value());
    }
}

} // namespace
} // namespace qb::ftp
