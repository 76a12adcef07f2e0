#pragma once
#include <chrono>

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qb::test {

// A pyftpdlib server in a child process on a loopback address, for tests.
// The user has every right on the home folder. Every command the server
// receives is logged (passwords masked), so tests can count logins.
class FtpServerProcess {
public:
    struct Options {
        QString user;
        QString password;
        QString home; // must exist
        QString host = "127.0.0.1";
        quint16 port = 0;      // 0: any free port (see port())
        QString anonymousHome; // empty: no anonymous login
        // While the port is taken (say, by another test run), keep trying this long.
        std::chrono::milliseconds waitForPort{0};
        // A hostile server: data connections from another local address
        // (127.0.0.2), every STOR refused with this reply, or every stored
        // file answered with this reply instead of 226. Empty: a friendly one.
        QString dataFrom;
        QString storeReply;
        QString finalReply;
        // As users meet servers: "REFUSE" or "SILENT" active mode (see
        // ftp_server.py), renames or deletions refused with this reply, uploads
        // at most this fast, explicit TLS with this PEM file (certificate and key).
        QString active;
        QString renameReply;
        QString deleteReply; // every DELE answered with this reply
        int readLimit = 0;
        QString tlsCertificate;
        // A thread for each connection, for long runs under load.
        bool threaded = false;
    };

    enum class StartResult {
        Ready,
        PortUnavailable, // taken or not permitted: errorText() says which
        Failed,          // the server did not start: errorText() has its output
    };

    FtpServerProcess() = default;
    ~FtpServerProcess();
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    StartResult Start(const Options& options);
    void Stop(); // closes the listening port before it returns
    bool Running() const;
    quint16 Port() const { return boundPort; }
    QString ErrorText() const { return error; }

    // The server's log so far, and how many lines of it contain the text.
    QString Log() const;
    int CountInLog(const QString& text) const;

private:
    StartResult StartOnce(const Options& options);

    QTemporaryDir workDir;
    QProcess process;
    quint16 boundPort = 0;
    QString error;
};

// Every file under a folder (what a server stored in its home), by path
// relative to the folder, with its content.
QMap<QString, QByteArray> FilesUnder(const QString& folder);

// Writes a local file for a test to upload; its path, or empty when it failed.
QString WriteFile(const QString& path, const QByteArray& content);

// Whether a TCP connection to an IPv4 host:port is accepted right now.
bool IsListening(const QString& host, quint16 port);

// A port of 127.0.0.1 on which nothing listens right now.
quint16 UnusedLoopbackPort();

// A listener on 127.0.0.1 that never accepts: connections complete (the kernel
// does that) but no byte ever comes back, like a hung server.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool Listening() const { return boundPort != 0; }
    quint16 Port() const { return boundPort; }

private:
    int fd = -1;
    quint16 boundPort = 0;
};

} // namespace qb::test
