/*
 * Starts a Python script, waits for its first line to learn the port, and ends it by closing its
 * standard input. Start() first stops an earlier run, so one object serves several runs in turn.
 */
#include "tests/support/script_peer.h"

#include <QDeadlineTimer>
#include <QFile>

namespace qb::test {

ScriptPeer::~ScriptPeer() {
    Stop();
}

bool ScriptPeer::Start(const QStringList& arguments) {
    Stop();
    error_.clear();
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.txt")));
    // The interpreter first on PATH may be another one: use the system's.
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList{script_} + arguments);
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot run /usr/bin/python3: ") + process_.errorString();
        return false;
    }
    // The wait ends at a full line, at the script's exit or after 10 seconds, whichever comes
    // first.
    QDeadlineTimer deadline(10000);
    while (!process_.canReadLine() && process_.state() == QProcess::Running &&
           !deadline.hasExpired())
        process_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    const QByteArray line = process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    // "READY 40123" gives port 40123: the number starts after the six characters of the prefix.
    if (line.startsWith("READY ")) {
        port_ = quint16(line.mid(6).toUInt());
        return true;
    }
    // The script must have ended before its error file is read, so that the message holds all it
    // wrote.
    Stop();
    QFile errors(dir_.filePath(QStringLiteral("stderr.txt")));
    errors.open(QIODevice::ReadOnly);
    error_ = QStringLiteral("%1 did not start: %2 %3")
                 .arg(script_, QString::fromUtf8(line), QString::fromUtf8(errors.readAll()));
    return false;
}

void ScriptPeer::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel(); // the script ends when its input closes
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    port_ = 0;
}

} // namespace qb::test
