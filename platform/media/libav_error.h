#pragma once
#include <QString>

namespace qb::media {

// A failed step of an RTSP attempt as the user reads it.
struct RtspFailure {
    int status = 0; // the RTSP status when the camera answered one the libraries name; else 0
    QString text;
};

// What an error code of libavformat's opening or reading of an RTSP stream
// means. The camera's refusals come back as the HTTP codes the library shares
// with its HTTP client (a 401 as AVERROR_HTTP_UNAUTHORIZED).
RtspFailure DescribeRtspError(int averror);

} // namespace qb::media
