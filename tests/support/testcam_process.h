#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qb::test {

// Runs the simulated camera (quillbeam-testcam) on a free loopback port for
// the length of a test.
class TestcamProcess {
public:
    TestcamProcess() = default;
    ~TestcamProcess();
    TestcamProcess(const TestcamProcess&) = delete;
    TestcamProcess& operator=(const TestcamProcess&) = delete;

    // Starts it with these options (plus --port 0) and waits until it listens.
    // False, with errorText() set, when it does not come up in time.
    bool Start(const QStringList& options = {}, int timeoutMs = 10000);
    // Asks it to end (SIGTERM) and waits; kills it if it hangs.
    void Stop();
    bool Running() const;

    quint16 Port() const { return port_; }
    // "127.0.0.1:PORT", as typed into the address box.
    QString Address() const;
    // http://[userInfo@]127.0.0.1:PORT/axis-cgi/mjpg/video.cgi
    QString StreamUrl(const QString& userInfo = {}) const;
    // http://127.0.0.1:PORT/axis-cgi/jpg/image.cgi
    QString ImageUrl() const;
    QString ErrorText() const { return error_; }

    static QString BinaryPath();

private:
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace qb::test
