/*
 * Runs a Python FTP server script as a child process and offers file and socket helpers for tests.
 * Start repeats StartOnce while the port is unavailable; StartOnce turns the options into
 * arguments and waits for one status line on the child's standard output. Each attempt first stops
 * the previous child, so an object holds one server at a time. The log is read back from a file in
 * the object's temporary folder, and the loopback helpers share BindLoopback.
 */
#include "tests/support/ftp_server_process.h"

#include <thread>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qb::test {
namespace {

// Limits the wait for the status line only; launching the process has its own 5 seconds before
// that.
constexpr auto kStartLimit = std::chrono::seconds(10);

} // namespace

FtpServerProcess::~FtpServerProcess() {
    Stop();
}

FtpServerProcess::StartResult FtpServerProcess::Start(const Options& options) {
    QDeadlineTimer portDeadline(options.waitForPort);
    for (;;) {
        const StartResult result = StartOnce(options);
        // Only a port that is unavailable is worth another try. The deadline is tested after the
        // attempt, so the default wait of 0 still gives exactly one.
        if (result != StartResult::PortUnavailable || portDeadline.hasExpired())
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

FtpServerProcess::StartResult FtpServerProcess::StartOnce(const Options& options) {
    Stop();
    error.clear();
    if (!workDir.isValid()) {
        error = QStringLiteral("no temporary folder for the server's log");
        return StartResult::Failed;
    }
    QStringList arguments{QStringLiteral(QB_FTP_SERVER_SCRIPT),
                          "--host",
                          options.host,
                          "--port",
                          QString::number(options.port),
                          "--user",
                          options.user,
                          "--password",
                          options.password,
                          "--home",
                          options.home,
                          "--log",
                          workDir.filePath("server.log")};
    // Optional settings are passed only when set, so the script sees no empty values.
    if (!options.anonymousHome.isEmpty())
        arguments << "--anonymous-home" << options.anonymousHome;
    if (!options.dataFrom.isEmpty())
        arguments << "--data-from" << options.dataFrom;
    if (!options.storeReply.isEmpty())
        arguments << "--store-reply" << options.storeReply;
    if (!options.finalReply.isEmpty())
        arguments << "--final-reply" << options.finalReply;
    if (!options.active.isEmpty())
        arguments << "--active" << options.active;
    if (!options.renameReply.isEmpty())
        arguments << "--rename-reply" << options.renameReply;
    if (!options.deleteReply.isEmpty())
        arguments << "--delete-reply" << options.deleteReply;
    if (options.readLimit > 0)
        arguments << "--read-limit" << QString::number(options.readLimit);
    if (!options.tlsCertificate.isEmpty())
        arguments << "--tls-cert" << options.tlsCertificate;
    if (options.threaded)
        arguments << "--threaded";

    // The log and any traceback go to files: a full pipe would stall the server.
    process.setStandardErrorFile(workDir.filePath("stderr.txt"));
    // The interpreter first on PATH may lack the module: use the system one.
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    // This tells only that the interpreter was launched; whether the server listens is known from
    // the status line.
    if (!process.waitForStarted(5000)) {
        error = QStringLiteral("cannot run /usr/bin/python3: ") + process.errorString();
        return StartResult::Failed;
    }

    QDeadlineTimer deadline(kStartLimit);
    QByteArray line;
    // Ends at a whole line, at the child's exit or at the limit. Output may arrive in pieces, so
    // having some bytes is not enough.
    while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    // Tested again because a child that has already exited may have left its line in the buffer.
    if (process.canReadLine())
        line = process.readLine().trimmed();

    if (line.startsWith("READY ")) {
        // "READY 2121" gives 2121. With options.port 0 this is how the port really chosen becomes
        // known.
        boundPort = quint16(line.mid(6).toUInt());
        return StartResult::Ready;
    }
    if (line.startsWith("BIND-FAILED")) {
        // Gives the child up to 2 seconds to exit by itself before the caller may try again.
        process.waitForFinished(2000);
        // mid(12) skips the 11 characters of "BIND-FAILED" and the separator, leaving the script's
        // reason.
        error = QStringLiteral("cannot listen on %1:%2 (%3)")
                    .arg(options.host)
                    .arg(options.port)
                    .arg(QString::fromUtf8(line.mid(12)));
        return StartResult::PortUnavailable;
    }
    // Stopped before the report is put together, so that the exit code and the error output are
    // final.
    Stop();
    QFile stderrFile(workDir.filePath("stderr.txt"));
    stderrFile.open(QIODevice::ReadOnly);
    error = QStringLiteral("the FTP server did not start (status %1): %2%3")
                .arg(process.exitCode())
                .arg(QString::fromUtf8(line))
                .arg(QString::fromUtf8(stderrFile.readAll()));
    return StartResult::Failed;
}

void FtpServerProcess::Stop() {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // A polite request first, then a kill if the child is still there after 3 seconds.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    boundPort = 0;
}

bool FtpServerProcess::Running() const {
    return process.state() == QProcess::Running;
}

QString FtpServerProcess::Log() const {
    QFile file(workDir.filePath("server.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

int FtpServerProcess::CountInLog(const QString& text) const {
    int count = 0;
    for (const QString& line : Log().split(u'\n')) {
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        if (line.contains(text))
            ++count;
    }
    return count;
}

QMap<QString, QByteArray> FilesUnder(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is still listed, with empty content, so it looks the same
        // as an empty file.
        files.insert(QDir(folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

QString WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // An existing file is replaced, and a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

namespace {

// A socket bound to 127.0.0.1 on a free port; the port through the out-parameter.
int BindLoopback(quint16& port) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address's port is still 0 here, so the kernel picks a free one and getsockname reads it
    // back. On success the caller owns the descriptor; on failure port stays 0.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// The socket is closed before returning, so the port is not reserved and should be used soon.
// Returns 0 when none could be bound.
quint16 UnusedLoopbackPort() {
    quint16 port = 0;
    const int fd = BindLoopback(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

SilentListener::SilentListener() {
    quint16 port = 0;
    fd = BindLoopback(port);
    // The port is published only once listen succeeds, so Listening() stays false after any
    // failure.
    if (fd >= 0 && ::listen(fd, 16) == 0)
        boundPort = port;
}

SilentListener::~SilentListener() {
    if (fd >= 0)
        ::close(fd);
}

bool IsListening(const QString& host, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Accepts dotted IPv4 addresses only: no name lookup is done, so "localhost" gives false.
    const bool parsed = ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) == 1;
    const bool connected =
        parsed && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace qb::test
