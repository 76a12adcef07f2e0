#include "platform/media/libav_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace qb::media {

RtspFailure DescribeRtspError(int averror) {
    switch (averror) {
    case AVERROR_HTTP_BAD_REQUEST:
        return {400, QStringLiteral("RTSP 400 Bad Request")};
    case AVERROR_HTTP_UNAUTHORIZED:
        return {401, QStringLiteral("RTSP 401 Unauthorized")};
    case AVERROR_HTTP_FORBIDDEN:
        return {403, QStringLiteral("RTSP 403 Forbidden")};
    case AVERROR_HTTP_NOT_FOUND:
        return {404, QStringLiteral("RTSP 404 Not Found")};
    case AVERROR_HTTP_OTHER_4XX:
        return {0, QStringLiteral("The camera refused the stream (an RTSP answer of 4xx).")};
    case AVERROR_HTTP_SERVER_ERROR:
        return {0,
                QStringLiteral("The camera failed to serve the stream (an RTSP answer of 5xx).")};
    case AVERROR_INVALIDDATA:
        return {0, QStringLiteral("The camera's answer is no RTSP stream that can be played.")};
    case AVERROR_EOF:
        return {0, QStringLiteral("The camera ended the stream.")};
    default:
        break;
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return {0, QString::fromUtf8(text) + u'.'};
}

} // namespace qb::media
