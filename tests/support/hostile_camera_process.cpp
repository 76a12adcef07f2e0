#include "tests/support/hostile_camera_process.h"

#include <QFile>

namespace qb::test {

bool HostileCameraProcess::start(const QStringList& arguments, const QByteArray& frame) {
    error_.clear();
    QStringList all = arguments;
    if (!frame.isEmpty()) {
        const QString path = peer_.dir().filePath(QStringLiteral("frame.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(frame) != frame.size()) {
            error_ = QStringLiteral("cannot write the frame for the script");
            return false;
        }
        all << QStringLiteral("--frame") << path;
    }
    return peer_.start(all);
}

QString HostileCameraProcess::streamUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(port());
}

} // namespace qb::test
