/*
 * Starts the simulated camera on a port of the system's choosing and reads the port from the line
 * it prints. The addresses handed to tests are built from that port, so they are of use only after
 * a successful Start().
 */
#include "tests/support/testcam_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace qb::test {

TestcamProcess::~TestcamProcess() {
    Stop();
}

QString TestcamProcess::BinaryPath() {
    return QStringLiteral(QB_BINARY_DIR "/tools/testcam/quillbeam-testcam");
}

bool TestcamProcess::Start(const QStringList& options, int timeoutMs) {
    // One object can be started again: the old process ends first, and the old port and error are
    // cleared.
    Stop();
    error_.clear();
    port_ = 0;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(BinaryPath(), QStringList(options)
                                     << QStringLiteral("--port") << QStringLiteral("0"));
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(BinaryPath(), process_.errorString());
        return false;
    }
    const QRegularExpression listening(QStringLiteral("listening on (\\S+):(\\d+)"));
    QByteArray output;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (process_.state() != QProcess::Running)
            break;
        // Waits in slices of at most 200 ms, so the loop looks at the process state and the
        // deadline again even when nothing is printed.
        process_.waitForReadyRead(
            static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
        // Output can arrive in pieces that split the line, so the search covers all of it so far.
        output += process_.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            port_ = static_cast<quint16>(match.captured(2).toUInt());
            return true;
        }
    }
    error_ =
        QStringLiteral("the simulated camera did not start listening: %1 %2")
            .arg(QString::fromUtf8(output), QString::fromUtf8(process_.readAllStandardError()));
    // Comes after the message is built, which still reads the process's standard error.
    Stop();
    return false;
}

void TestcamProcess::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool TestcamProcess::Running() const {
    return process_.state() == QProcess::Running;
}

QString TestcamProcess::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString TestcamProcess::StreamUrl(const QString& userInfo) const {
    return QStringLiteral("http://%1%2/axis-cgi/mjpg/video.cgi")
        .arg(userInfo.isEmpty() ? QString() : userInfo + u'@', Address());
}

QString TestcamProcess::ImageUrl() const {
    return QStringLiteral("http://%1/axis-cgi/jpg/image.cgi").arg(Address());
}

} // namespace qb::test
