/*
 * Sets up a system account, a host key and a configuration, then runs sshd in the foreground and
 * waits until its port accepts connections. Each step of Start() returns its error text at once,
 * and the destructor clears up whatever had been made by then. The log file serves both the tests
 * and the error messages, and the known-hosts line is put together last, from the key that was
 * generated.
 */
#include "tests/support/sshd_process.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include "tests/support/ftp_server_process.h"

namespace qb::test {

QString SshdProcess::WhyNotPossible() {
    if (::geteuid() != 0)
        return QStringLiteral(
            "a password login needs an account made for the test, which needs root");
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        return QStringLiteral("Debian's openssh-server is not installed");
    return {};
}

// Runs one command to its end and gives an empty string for success, otherwise a message with the
// command's output. Both output channels are merged, so the message also holds what went to
// standard error.
QString SshdProcess::Run(const QString& program, const QStringList& arguments,
                         const QByteArray& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return program + QStringLiteral(": ") + process.errorString();
    process.write(input);
    // Closing the input gives the command its end of file; one that reads to the end, as chpasswd
    // does, would otherwise keep waiting.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
    return {};
}

QString SshdProcess::Start(const QString& password) {
    if (const QString why = WhyNotPossible(); !why.isEmpty())
        return why;
    if (!dir_.isValid() || !QDir().mkpath(Home()))
        return QStringLiteral("no temporary folder");
    // sshd reads the home's parents as the user: the folder must be passable.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
    const QString user = QString::fromLatin1(kUser);
    // An empty result means that id knows the account, so it exists already. Its home still points
    // to the earlier run's folder and has to be moved to this one.
    if (Run("/usr/bin/id", {user}).isEmpty()) {
        // Left by a run that died: take it over.
        if (QString error = Run("/usr/sbin/usermod", {"-d", Home(), user}); !error.isEmpty())
            return error;
    } else if (QString error =
                   Run("/usr/sbin/useradd", {"--system", "--no-create-home", "--home-dir", Home(),
                                             "--shell", "/usr/sbin/nologin", user});
               !error.isEmpty()) {
        return error;
    }
    // Set for an account taken over as well as for a new one, and before the steps below, so the
    // destructor removes the account even when one of them fails.
    userMade_ = true;
    for (const auto& step : {
             std::pair<QString, QStringList>{"/usr/sbin/chpasswd", {}},
             std::pair<QString, QStringList>{"/usr/bin/chown", {user, Home()}},
             std::pair<QString, QStringList>{
                 "/usr/bin/ssh-keygen",
                 {"-q", "-t", "ed25519", "-N", "", "-f", dir_.filePath("host_key")}},
         }) {
        // chpasswd reads "user:password" lines from its input, which keeps the password out of the
        // argument list. The other commands get empty input.
        const QByteArray input = step.first.endsWith("chpasswd")
                                     ? (user + u':' + password + u'\n').toUtf8()
                                     : QByteArray();
        if (QString error = Run(step.first, step.second, input); !error.isEmpty())
            return error;
    }
    QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege separation folder

    port_ = UnusedLoopbackPort();
    QFile config(dir_.filePath("sshd_config"));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the server's configuration");
    // The forced command limits every login to SFTP, whatever the client asks for. Both VERBOSE
    // levels put logins and file operations into the log that Log() returns.
    config.write(QStringLiteral("Port %1\n"
                                "ListenAddress 127.0.0.1\n"
                                "HostKey %2\n"
                                "PidFile none\n"
                                "UsePAM no\n"
                                "PasswordAuthentication yes\n"
                                "KbdInteractiveAuthentication no\n"
                                "PubkeyAuthentication no\n"
                                "PermitRootLogin no\n"
                                "AllowUsers %3\n"
                                "StrictModes no\n"
                                "Subsystem sftp internal-sftp\n"
                                "ForceCommand internal-sftp -l VERBOSE\n"
                                "LogLevel VERBOSE\n")
                     .arg(port_)
                     .arg(dir_.filePath("host_key"), user)
                     .toUtf8());
    config.close();

    sshd_.setProcessChannelMode(QProcess::MergedChannels);
    sshd_.setStandardOutputFile(dir_.filePath("sshd.log"));
    // With -D sshd stays in the foreground, so the QProcess keeps hold of the server itself; -e
    // sends its log to standard error, which the merged channels lead into sshd.log.
    sshd_.start("/usr/sbin/sshd", {"-D", "-e", "-f", config.fileName()});
    if (!sshd_.waitForStarted(5000))
        return QStringLiteral("cannot run sshd: ") + sshd_.errorString();
    QDeadlineTimer deadline(10000);
    // A started process is not yet a listening one, so the port is tried every 50 ms until it
    // answers, sshd exits or 10 seconds have passed.
    while (!IsListening("127.0.0.1", port_)) {
        if (sshd_.state() != QProcess::Running || deadline.hasExpired())
            return QStringLiteral("sshd did not start: ") + Log();
        QThread::msleep(50);
    }

    QFile publicKey(dir_.filePath("host_key.pub"));
    if (!publicKey.open(QIODevice::ReadOnly))
        return QStringLiteral("no host key");
    // The file holds the key type, the key and a comment, separated by spaces; the first two parts
    // are what a known-hosts line needs after the host.
    const QStringList parts = QString::fromUtf8(publicKey.readAll()).split(u' ');
    knownHostsLine_ =
        QStringLiteral("[127.0.0.1]:%1 %2 %3\n").arg(port_).arg(parts.value(0), parts.value(1));
    return {};
}

QString SshdProcess::Log() const {
    QFile file(dir_.filePath("sshd.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The server ends before the account goes, as userdel refuses an account that still has processes
// running.
SshdProcess::~SshdProcess() {
    if (sshd_.state() != QProcess::NotRunning) {
        sshd_.terminate();
        if (!sshd_.waitForFinished(3000)) {
            sshd_.kill();
            sshd_.waitForFinished(3000);
        }
    }
    if (userMade_)
        Run("/usr/sbin/userdel", {QString::fromLatin1(kUser)});
}

} // namespace qb::test
