#pragma once
#include <QString>
#include <QStringList>

#include "tests/support/script_peer.h"

namespace qb::test {

// An RTSP camera (tests/support/rtsp_camera.py) on a free loopback port for
// the length of a test: GStreamer's RTSP server with an H.264 or H.265 test
// pattern and a login, or one that never answers DESCRIBE, or one that
// announces pictures of any size.
class RtspCameraProcess {
public:
    // The mode and options as the script takes them ("serve", "--codec",
    // "h265", ...); false, with errorText() set, when it does not come up.
    bool start(const QStringList& arguments) { return peer_.start(arguments); }
    void stop() { peer_.stop(); }

    quint16 port() const { return peer_.port(); }
    // rtsp://127.0.0.1:PORT/live (the script's default path)
    QString url(const QString& path = QStringLiteral("/live")) const;
    QString errorText() const { return peer_.errorText(); }

    // Whether this system's GStreamer has the encoder (x264enc, x265enc).
    static bool HasEncoder(const QString& name);

private:
    ScriptPeer peer_{QStringLiteral(QB_RTSP_CAMERA_SCRIPT)};
};

} // namespace qb::test
