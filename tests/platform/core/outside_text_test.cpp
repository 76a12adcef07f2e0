// Text from outside made safe for a log line, a box or standard error.
#include "platform/core/outside_text.h"

#include <gtest/gtest.h>

namespace qb::core {
namespace {

TEST(OutsideText, WhatWouldBreakHideOrTurnALineIsReplacedAndNothingElse) {
    const struct {
        const char* what;
        QString text;
        QString safe;
    } cases[] = {
        {"line ends and a tab", QStringLiteral("530 a\r\nb\tc"), QStringLiteral("530 a  b c")},
        {"the line and paragraph separators and NEL", QStringLiteral("a\u2028b\u2029c\u0085d"),
         QStringLiteral("a b c d")},
        {"vertical tab and form feed", QStringLiteral("a\vb\fc"), QStringLiteral("a b c")},
        {"other C0 controls, DEL and C1",
         QStringLiteral("a\x1b[2Jb\x7f\u009b") + QStringLiteral("c"), QStringLiteral("a?[2Jb??c")},
        {"a NUL", QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("?x")},
        {"bidirectional embeddings and overrides", QStringLiteral("\u202a\u202b\u202c\u202d\u202e"),
         QStringLiteral("?????")},
        {"bidirectional isolates", QStringLiteral("\u2066\u2067\u2068\u2069"),
         QStringLiteral("????")},
        {"letters of any script and emoji stay",
         QStringLiteral("J\u00f6rg \u05e9\u05dc\u05d5\u05dd \U0001F600 e\u0301"),
         QStringLiteral("J\u00f6rg \u05e9\u05dc\u05d5\u05dd \U0001F600 e\u0301")},
        {"the implicit marks and zero-width joiners stay", QStringLiteral("a\u200eb\u200dc"),
         QStringLiteral("a\u200eb\u200dc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SafeText(c.text), c.safe);
        EXPECT_EQ(HasUnsafeCharacter(c.text), c.text != c.safe);
    }
}

TEST(OutsideText, ThePasswordIsMaskedWhereItStandsAloneAndTheRestStaysReadable) {
    const struct {
        const char* message;
        const char* secret;
        const char* shown;
    } cases[] = {
        {"Login denied: 530 Login incorrect.", "p", "Login denied: 530 Login incorrect."},
        {"Couldn't resolve host name: Could not resolve host: example", "e",
         "Couldn't resolve host name: Could not resolve host: example"},
        {"p", "p", "***"},
        {"s3cr3t-Pa55", "s3cr3t-Pa55", "***"},
        {"\"hunter2\" is not a plain host name or address", "hunter2",
         "\"***\" is not a plain host name or address"},
        {"530 password hunter2 refused", "hunter2", "530 password *** refused"},
        {"530 password hunter23 refused", "hunter2", "530 password hunter23 refused"},
        {"\"ftp://bob:p@127.0.0.1\" is not a plain host name", "p",
         "\"ftp://bob:***@127.0.0.1\" is not a plain host name"},
        {"\"bob:x@host\" and x-ray", "x", "\"bob:***@host\" and ***-ray"},
        {"host is p@ss:w", "p@ss:w", "host is ***"},
        {"a p b p", "p", "a *** b ***"},
        {"nothing to hide", "", "nothing to hide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(WithoutSecret(QString::fromUtf8(c.message), QString::fromUtf8(c.secret)),
                  QString::fromUtf8(c.shown));
    }
}

TEST(OutsideText, AnyPasswordOfAnAddressInAMessageIsMasked) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"\"ftp://bob:other@127.0.0.1\" is not a plain host name",
         "\"ftp://bob:***@127.0.0.1\" is not a plain host name"},
        {"\"bob:p@ss@host\" is not a plain host name", "\"bob:***@host\" is not a plain host name"},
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

TEST(OutsideText, MaskUrlPasswordHidesOnlyThePassword) {
    const struct {
        const char* url;
        const char* masked;
    } cases[] = {
        {"http://user:secret@host:8080/x", "http://user:***@host:8080/x"},
        {"http://user:secret@host/axis-cgi/mjpg/video.cgi",
         "http://user:***@host/axis-cgi/mjpg/video.cgi"},
        {"http://host:8080/x", "http://host:8080/x"},
        {"http://user@host/x", "http://user@host/x"},
        {"http://user:@host/x", "http://user:@host/x"},
        {"http://user:p@ss/w:rd@host/x", "http://user:***@host/x"}, // typed raw
        {"http://http://u:pw@cam/axis-cgi/mjpg/video.cgi",
         "http://http:***@cam/axis-cgi/mjpg/video.cgi"},
        {"u:pw@cam:81", "u:***@cam:81"},
        {"http://host/x?mail=a:b@c", "http://host/x?mail=a:b@c"},
        {"", ""},
        {"http:///axis-cgi/mjpg/video.cgi", "http:///axis-cgi/mjpg/video.cgi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskUrlPassword(QString::fromUtf8(c.url)), QString::fromUtf8(c.masked)) << c.url;
}

} // namespace
} // namespace qb::core
