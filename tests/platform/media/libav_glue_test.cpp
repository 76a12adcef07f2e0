// The FFmpeg libraries' errors in words.
#include "platform/media/libav_error.h"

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
