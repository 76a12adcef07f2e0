#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qb::test {

// A peer written in Python (a script of tests/support), run by the system's
// interpreter for the length of a test: it listens on a free loopback port,
// prints "READY <port>" and ends when its standard input closes, so a test
// that dies leaves nothing behind.
class ScriptPeer {
public:
    explicit ScriptPeer(QString script) : script_(std::move(script)) {}
    ~ScriptPeer();
    ScriptPeer(const ScriptPeer&) = delete;
    ScriptPeer& operator=(const ScriptPeer&) = delete;

    // False, with errorText() set, when the script does not come up.
    bool Start(const QStringList& arguments);
    void Stop();

    quint16 Port() const { return port_; }
    QString ErrorText() const { return error_; }
    // A folder that lives as long as the peer, for files handed to it.
    const QTemporaryDir& Dir() const { return dir_; }

private:
    QString script_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace qb::test
