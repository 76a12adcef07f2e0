/*
 * Starts the script peer with the caller's arguments, first saving an optional frame in the peer's
 * folder for the script to read, and builds the stream's address from the peer's port.
 */
#include "tests/support/hostile_camera_process.h"

#include <QFile>

namespace qb::test {

bool HostileCameraProcess::Start(const QStringList& arguments, const QByteArray& frame) {
    error_.clear();
    QStringList all = arguments;
    if (!frame.isEmpty()) {
        const QString path = peer_.Dir().filePath(QStringLiteral("frame.jpg"));
        // Closes at the end of this block, so the frame is flushed to disk before the script
        // starts.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(frame) != frame.size()) {
            error_ = QStringLiteral("cannot write the frame for the script");
            return false;
        }
        all << QStringLiteral("--frame") << path;
    }
    return peer_.Start(all);
}

QString HostileCameraProcess::StreamUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(Port());
}

} // namespace qb::test
