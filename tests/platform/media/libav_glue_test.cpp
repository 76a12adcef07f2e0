// The small pieces around the FFmpeg libraries: their errors in words, their
// log lines without passwords.
#include "platform/media/libav_error.h"
#include "platform/media/libav_log.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

using namespace qb::media;

TEST(LibavGlue, TheCamerasAnswersBecomeTheirStatus) {
    EXPECT_EQ(DescribeRtspError(AVERROR_HTTP_UNAUTHORIZED).status, 401);
    EXPECT_EQ(DescribeRtspError(AVERROR_HTTP_UNAUTHORIZED).text, "RTSP 401 Unauthorized");
    EXPECT_EQ(DescribeRtspError(AVERROR_HTTP_NOT_FOUND).status, 404);
    EXPECT_EQ(DescribeRtspError(AVERROR_HTTP_FORBIDDEN).status, 403);
    EXPECT_EQ(DescribeRtspError(AVERROR_HTTP_SERVER_ERROR).status, 0);
    EXPECT_TRUE(DescribeRtspError(AVERROR_HTTP_SERVER_ERROR).text.contains("5xx"));
    EXPECT_EQ(DescribeRtspError(AVERROR(ECONNREFUSED)).text, "Connection refused.");
}

TEST(LibavGlue, EveryPasswordInALogLineIsMasked) {
    const struct {
        const char* line;
        const char* masked;
    } cases[] = {
        {"[rtsp @ 0x1] Connection to rtsp://viewer:s3cret@cam:554/live failed",
         "[rtsp @ 0x1] Connection to rtsp://viewer:***@cam:554/live failed"},
        {"rtsp://a:p@ss@cam/x and tcp://b:pw@cam:554?timeout=0 both",
         "rtsp://a:***@cam/x and tcp://b:***@cam:554?timeout=0 both"},
        {"method DESCRIBE failed: 401 Unauthorized", "method DESCRIBE failed: 401 Unauthorized"},
        {"rtsp://cam/live", "rtsp://cam/live"},
        {"://:x@", "://:***@"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskPasswordsInText(QString::fromUtf8(c.line)), QString::fromUtf8(c.masked))
            << c.line;
}
