#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qb::test {

// Debian's sshd on a loopback port, for the SFTP tests: its own host key, one
// user who may only use SFTP and logs in with a password, a home folder in a
// temporary folder. The user is a real account (password logins need one),
// made for the test and removed again, so it needs root.
class SshdProcess {
public:
    static constexpr const char* kUser = "quillbeam-sftp-test";

    SshdProcess() = default;
    ~SshdProcess();
    SshdProcess(const SshdProcess&) = delete;
    SshdProcess& operator=(const SshdProcess&) = delete;

    // Empty when it runs; otherwise why not (the test skips or fails with it).
    QString Start(const QString& password);
    // Starts are refused before anything is made when this is not empty.
    static QString WhyNotPossible();

    quint16 Port() const { return port_; }
    QString Home() const { return dir_.filePath("home"); }
    // "[127.0.0.1]:port ssh-ed25519 ...": the line that trusts this server's key.
    QString KnownHostsLine() const { return knownHostsLine_; }
    QString Log() const;

private:
    QString Run(const QString& program, const QStringList& arguments, const QByteArray& input = {});

    QTemporaryDir dir_;
    QProcess sshd_;
    quint16 port_ = 0;
    bool userMade_ = false;
    QString knownHostsLine_;
};

} // namespace qb::test
