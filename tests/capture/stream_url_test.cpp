#include "capture/stream_url.h"

#include <gtest/gtest.h>

using namespace qb::capture;

TEST(StreamUrl, EachFormOfAddressGivesItsStreamUrl) {
    const struct {
        const char* typed;
        const char* url;
    } cases[] = {
        // A bare host, or a web scheme with a host only: the default path, as always.
        {"cam", "http://cam/axis-cgi/mjpg/video.cgi"},
        {"192.168.1.21:8080", "http://192.168.1.21:8080/axis-cgi/mjpg/video.cgi"},
        {"viewer:pw@cam:81", "http://viewer:pw@cam:81/axis-cgi/mjpg/video.cgi"},
        {"http://cam:81", "http://cam:81/axis-cgi/mjpg/video.cgi"},
        {"HTTPS://cam", "HTTPS://cam/axis-cgi/mjpg/video.cgi"},
        {"[::1]:8080", "http://[::1]:8080/axis-cgi/mjpg/video.cgi"},
        // Nothing but a slash is no path: the key stays the one stored before.
        {"cam/", "http://cam//axis-cgi/mjpg/video.cgi"},
        {"", "http:///axis-cgi/mjpg/video.cgi"},
        // A bare host with a path keeps the rule it always had.
        {"192.168.1.20/prefix", "http://192.168.1.20/prefix/axis-cgi/mjpg/video.cgi"},
        {"u:p/w@cam/a", "http://u:p/w@cam/a/axis-cgi/mjpg/video.cgi"},
        // A scheme and a path: the camera's full address, as typed.
        {"http://cam/video.mjpg", "http://cam/video.mjpg"},
        {"http://cam:81/cgi-bin/snapshot.cgi?chn=1", "http://cam:81/cgi-bin/snapshot.cgi?chn=1"},
        {"https://cam/snapshot.jpg", "https://cam/snapshot.jpg"},
        {"rtsp://viewer:pw@cam:554/Streaming/Channels/101",
         "rtsp://viewer:pw@cam:554/Streaming/Channels/101"},
        {"RTSP://cam/live", "RTSP://cam/live"},
        // Refused forms still name a key; they are never asked.
        {"rtsp://cam", "rtsp://cam"},
        {"ftp://cam", "ftp://cam"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StreamUrlFor(QString::fromUtf8(c.typed)), QString::fromUtf8(c.url)) << c.typed;
}

TEST(StreamUrl, TheKeyIsTheStreamUrlWithThePasswordMasked) {
    EXPECT_EQ(SettingsKeyFor("viewer:s3cret@cam:81"),
              "http://viewer:***@cam:81/axis-cgi/mjpg/video.cgi");
    EXPECT_EQ(SettingsKeyFor("rtsp://viewer:s3cret@cam/live"), "rtsp://viewer:***@cam/live");
    EXPECT_EQ(SettingsKeyFor("cam/prefix"), "http://cam/prefix/axis-cgi/mjpg/video.cgi");
    // The same camera, typed with and without the scheme, is one key.
    EXPECT_EQ(SettingsKeyFor("cam:81"), SettingsKeyFor("http://cam:81"));
}

TEST(StreamUrl, TheMaskedAddressHidesThePasswordOfEveryForm) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"viewer:s3cret@cam:81", "viewer:***@cam:81"},
        {"viewer:s3cret@cam/mjpg/video.mjpg", "viewer:***@cam/mjpg/video.mjpg"},
        {"http://viewer:s3cret@cam", "http://viewer:***@cam"},
        {"rtsp://viewer:s3cret@cam/live", "rtsp://viewer:***@cam/live"},
        {"rtsp://viewer:p@ss:w/rd@cam/live", "rtsp://viewer:***@cam/live"},
        {"cam:8080", "cam:8080"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskedAddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
}

TEST(StreamUrl, ABadAddressIsRefusedWithTheReason) {
    const struct {
        const char* typed;
        const char* reason; // a part of the text; empty for an address that is asked
    } cases[] = {
        {"cam", ""},
        {"cam:65535/x", ""},
        {"http://viewer:pw@cam:8080/video.mjpg", ""},
        {"rtsp://cam/live", ""},
        {"rtsp://viewer:p@ss@cam:554/live", ""},
        {"[fe80::1]:554", ""},
        {"rtsp://cam", "needs the path"},
        {"rtsp://cam/", "needs the path"},
        {"rtsp://viewer:pw@cam:554", "needs the path"},
        {"ftp://cam/x", "not by ftp://"},
        {"file:///etc/passwd", "not by file://"},
        {"rtsps://cam/live", "certificate"},
        {"cam:0", "from 1 to 65535"},
        {"cam:65536", "from 1 to 65535"},
        {"cam:99999999999", "from 1 to 65535"},
        {"cam:http", "from 1 to 65535"},
        {"cam:", "from 1 to 65535"},
        {"rtsp://cam:70000/live", "from 1 to 65535"},
        {"", "names no camera"},
        {"http://", "names no camera"},
        {"viewer:pw@:81", "names no camera"},
        {"[::1:8080", "names no camera"},
        {"[::1]x", "names no camera"},
        {"::5", "in brackets"},
        {"fe80::1:554", "in brackets"},
        {"cam/a b", "blank"},
        {"rtsp://cam/live\r\nX-Injected: 1", "line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString why = WhyAddressRefused(QString::fromUtf8(c.typed));
        if (c.reason[0] == '\0')
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
    }
    // The reason never repeats the address, so no password is shown with it.
    EXPECT_FALSE(WhyAddressRefused("rtsp://viewer:s3cret@cam").contains("s3cret"));
}

TEST(StreamUrl, AnAddressFromAKeyOfEveryFormGivesTheKeyBack) {
    for (const char* typed :
         {"cam:81", "viewer:s3cret@cam", "cam/mjpg/video.mjpg", "http://cam/snapshot.jpg",
          "rtsp://viewer:s3cret@cam:554/live", "HTTPS://Cam", "[::1]:8080", "cam/"}) {
        SCOPED_TRACE(typed);
        const QString key = SettingsKeyFor(QString::fromUtf8(typed));
        const std::optional<QString> back = AddressForSettingsKey(key);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(SettingsKeyFor(*back), key);
        EXPECT_FALSE(back->contains("s3cret"));
    }
    // Spelled in other letters, as the store's keys compare.
    const QString shouted = "HTTP://CAM:81/AXIS-CGI/MJPG/VIDEO.CGI";
    const std::optional<QString> back = AddressForSettingsKey(shouted);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(SettingsKeyFor(*back).toCaseFolded(), shouted.toCaseFolded());
    EXPECT_FALSE(AddressForSettingsKey("Other\\Nested"));
    EXPECT_FALSE(AddressForSettingsKey("http:///axis-cgi/mjpg/video.cgi"));
    EXPECT_FALSE(AddressForSettingsKey("rtsp:///live"));
}
