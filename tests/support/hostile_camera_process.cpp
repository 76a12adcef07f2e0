/*
 * Runs the hostile camera script as a child process and waits until it reports its port. The
 * caller's arguments go to the script unchanged, and an optional frame is handed over as a file in
 * a temporary folder. The port from the READY line then forms the stream address, so streamUrl is
 * of use between a successful start and stop.
 */
#include "tests/support/hostile_camera_process.h"

#include <QDeadlineTimer>
#include <QFile>

namespace qb::test {

HostileCameraProcess::~HostileCameraProcess() {
    stop();
}

bool HostileCameraProcess::start(const QStringList& arguments, const QByteArray& frame) {
    stop();
    error_.clear();
    QStringList all{QStringLiteral(QB_HOSTILE_CAMERA_SCRIPT)};
    all << arguments;
    // An empty frame leaves the option out altogether.
    if (!frame.isEmpty()) {
        const QString path = dir_.filePath(QStringLiteral("frame.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(frame) != frame.size()) {
            error_ = QStringLiteral("cannot write the frame for the script");
            return false;
        }
        all << QStringLiteral("--frame") << path;
    }
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.txt")));
    // The interpreter first on PATH may be another one: use the system's.
    process_.start(QStringLiteral("/usr/bin/python3"), all);
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot run /usr/bin/python3: ") + process_.errorString();
        return false;
    }
    QDeadlineTimer deadline(10000);
    // Ends at the first whole line, when the script exits, or after ten seconds. Without a line,
    // the start fails below.
    while (!process_.canReadLine() && process_.state() == QProcess::Running &&
           !deadline.hasExpired())
        process_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    const QByteArray line = process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    if (line.startsWith("READY ")) {
        port_ = quint16(line.mid(6).toUInt());
        return true;
    }
    // Ended before the file is read, so the message holds all its error output.
    stop();
    QFile errors(dir_.filePath(QStringLiteral("stderr.txt")));
    errors.open(QIODevice::ReadOnly);
    error_ = QStringLiteral("the hostile camera did not start: %1 %2")
                 .arg(QString::fromUtf8(line), QString::fromUtf8(errors.readAll()));
    return false;
}

void HostileCameraProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel(); // the script ends when its input closes
    // A script still running three seconds after its input closed is killed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    port_ = 0;
}

QString HostileCameraProcess::streamUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(port_);
}

} // namespace qb::test
