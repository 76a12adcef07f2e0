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
    bool Start(const QStringList& arguments) { return peer_.Start(arguments); }
    void Stop() { peer_.Stop(); }

    quint16 Port() const { return peer_.Port(); }
    // rtsp://127.0.0.1:PORT/live (the script's default path)
    QString Url(const QString& path = QStringLiteral("/live")) const;
    QString ErrorText() const { return peer_.ErrorText(); }

    // Whether this system's GStreamer has the encoder (x264enc, x265enc).
    static bool HasEncoder(const QString& name);

private:
    ScriptPeer peer_{QStringLiteral(QB_RTSP_CAMERA_SCRIPT)};
};

} // namespace qb::test
