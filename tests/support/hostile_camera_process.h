#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qb::test {

// A camera that misbehaves (tests/support/hostile_camera.py) on a free
// loopback port for the length of a test: a stream of tiny JPEGs that claim a
// huge size, a stream that stalls byte by byte, a redirect to a refused place.
class HostileCameraProcess {
public:
    HostileCameraProcess() = default;
    ~HostileCameraProcess();
    HostileCameraProcess(const HostileCameraProcess&) = delete;
    HostileCameraProcess& operator=(const HostileCameraProcess&) = delete;

    // The mode and options as the script takes them; `frame`, when given, is
    // written to a file that --frame names. False, with errorText() set, when
    // the script does not come up.
    bool start(const QStringList& arguments, const QByteArray& frame = {});
    void stop();

    quint16 port() const { return port_; }
    QString streamUrl() const;
    QString errorText() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace qb::test
