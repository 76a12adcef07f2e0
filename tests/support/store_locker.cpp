/*
 * Runs a short Python program that takes an exclusive SQLite transaction and reports it with one
 * line, which Lock() waits for before it returns. Closing the child's input, its own time limit or
 * its death ends the transaction.
 */
#include "tests/support/store_locker.h"

namespace qb::test {
namespace {

// Holds the lock until standard input closes or the time given (seconds, 0: none) passes.
constexpr char kScript[] = R"(
import select, sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=10)
db.execute("BEGIN EXCLUSIVE")
print("LOCKED", flush=True)
hold = float(sys.argv[2])
select.select([sys.stdin], [], [], hold if hold > 0 else None)
db.execute("ROLLBACK")
)";

} // namespace

StoreLocker::~StoreLocker() {
    Release();
}

QString StoreLocker::Lock(const QString& databasePath, std::chrono::milliseconds holdFor) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // The time goes over in seconds: 1500 ms becomes "1.5", and the default 0 makes the child wait
    // for its input alone.
    process_.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(kScript), databasePath,
                    QString::number(holdFor.count() / 1000.0)});
    if (!process_.waitForStarted(10000))
        return QStringLiteral("python3 did not start: ") + process_.errorString();
    // A child that fails prints no line, so the wait ends without data and its standard error
    // explains why.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000))
            return QStringLiteral("no lock: ") +
                   QString::fromLocal8Bit(process_.readAllStandardError());
    }
    const QByteArray line = process_.readLine().trimmed();
    return line == "LOCKED" ? QString() : QStringLiteral("unexpected answer: ") + line;
}

void StoreLocker::Release() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        // A killed child cannot roll back, but the system drops its file locks when it dies.
        process_.kill();
        process_.waitForFinished(10000);
    }
}

} // namespace qb::test
