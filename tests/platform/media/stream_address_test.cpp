#include "platform/media/stream_address.h"

#include <gtest/gtest.h>

using namespace qb::media;

TEST(StreamAddress, SplitsLoginHostAndPort) {
    const struct {
        const char* url;
        const char* fetch;
        const char* hostPort;
        const char* user;
        const char* password;
        bool hasLogin;
    } cases[] = {
        {"http://Cam.Local:8080/a", "http://Cam.Local:8080/a", "cam.local:8080", "", "", false},
        {"http://cam/a", "http://cam/a", "cam:80", "", "", false},
        {"https://cam/a", "https://cam/a", "cam:443", "", "", false},
        {"rtsp://v:pw@cam/live", "rtsp://cam/live", "cam:554", "v", "pw", true},
        {"RTSP://cam:8554/live", "RTSP://cam:8554/live", "cam:8554", "", "", false},
        {"http://root:pa%40ss@10.0.0.5:81/a", "http://10.0.0.5:81/a", "10.0.0.5:81", "root",
         "pa@ss", true},
        {"http://p@ss@cam/a", "http://cam/a", "cam:80", "p@ss", "", true},
        {"http://[::1]:8080/a", "http://[::1]:8080/a", "[::1]:8080", "", "", false},
        {"http:///axis-cgi/mjpg/video.cgi", "http:///axis-cgi/mjpg/video.cgi", ":80", "", "",
         false},
    };
    for (const auto& c : cases) {
        const StreamAddress a = ParseStreamAddress(QString::fromUtf8(c.url));
        EXPECT_EQ(a.fetchUrl, QString::fromUtf8(c.fetch)) << c.url;
        EXPECT_EQ(a.hostPort, QString::fromUtf8(c.hostPort)) << c.url;
        EXPECT_EQ(a.user, QString::fromUtf8(c.user)) << c.url;
        EXPECT_EQ(a.password, QString::fromUtf8(c.password)) << c.url;
        EXPECT_EQ(a.hasLogin, c.hasLogin) << c.url;
        EXPECT_FALSE(a.displayUrl.contains(QStringLiteral("pa%40ss"))) << c.url;
    }
}
