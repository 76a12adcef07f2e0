#include <gtest/gtest.h>

#include "platform/ftp/ftp_error.h"

namespace qb::ftp {
namespace {

TEST(FtpError, ThePasswordIsMaskedWhereItStandsAloneAndTheRestStaysReadable) {
    const struct {
        const char* message;
        const char* secret;
        const char* shown;
    } cases[] = {
        {"Login denied: 530 Login incorrect.", "p", "Login denied: 530 Login incorrect."},
        {"Couldn't resolve host name: Could not resolve host: example", "e",
         "Couldn't resolve host name: Could not resolve host: example"},
        {"p", "p", "******"},
        {"s3cr3t-Pa55", "s3cr3t-Pa55", "******"},
        {"\"hunter2\" is not a plain host name or address", "hunter2",
         "\"******\" is not a plain host name or address"},
        {"530 password hunter2 refused", "hunter2", "530 password ****** refused"},
        {"530 password hunter23 refused", "hunter2", "530 password hunter23 refused"},
        {"\"ftp://bob:p@127.0.0.1\" is not a plain host name", "p",
         "\"ftp://bob:******@127.0.0.1\" is not a plain host name"},
        {"\"bob:x@host\" and x-ray", "x", "\"bob:******@host\" and ******-ray"},
        {"host is p@ss:w", "p@ss:w", "host is ******"},
        {"a p b p", "p", "a ****** b ******"},
        {"nothing to hide", "", "nothing to hide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(WithoutSecret(QString::fromUtf8(c.message), QString::fromUtf8(c.secret)),
                  QString::fromUtf8(c.shown));
    }
}

TEST(FtpError, AnyPasswordOfAnAddressIsMasked) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"\"ftp://bob:other@127.0.0.1\" is not a plain host name",
         "\"ftp://bob:******@127.0.0.1\" is not a plain host name"},
        {"\"bob:p@ss@host\" is not a plain host name",
         "\"bob:******@host\" is not a plain host name"},
        {"\"bob@host\" is not a plain host name", "\"bob@host\" is not a plain host name"},
        {"port 70000 is out of range", "port 70000 is out of range"},
        {"Failed to connect to ::1 port 21: Connection refused",
         "Failed to connect to ::1 port 21: Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(WithoutSecret(QString::fromUtf8(c.message), QStringLiteral("secret")),
                  QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace qb::ftp
