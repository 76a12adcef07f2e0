/*
 * Builds stream addresses from the peer's port, and asks the camera script about encoders through
 * its exit code.
 */
#include "tests/support/rtsp_camera_process.h"

#include <QProcess>

namespace qb::test {

QString RtspCameraProcess::Url(const QString& path) const {
    return QStringLiteral("rtsp://127.0.0.1:%1%2").arg(Port()).arg(path);
}

bool RtspCameraProcess::HasEncoder(const QString& name) {
    QProcess inspect;
    inspect.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(QB_RTSP_CAMERA_SCRIPT), QStringLiteral("has"), name});
    // A timeout, a crash and a non-zero exit code all mean no encoder.
    return inspect.waitForFinished(10000) && inspect.exitStatus() == QProcess::NormalExit &&
           inspect.exitCode() == 0;
}

} // namespace qb::test
