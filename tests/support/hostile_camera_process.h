#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tests/support/script_peer.h"

namespace qb::test {

// A camera that misbehaves (tests/support/hostile_camera.py) on a free
// loopback port for the length of a test: a stream of tiny JPEGs that claim a
// huge size, a stream that stalls byte by byte, a redirect to a refused place.
class HostileCameraProcess {
public:
    // The mode and options as the script takes them; `frame`, when given, is
    // written to a file that --frame names. False, with errorText() set, when
    // the script does not come up.
    bool Start(const QStringList& arguments, const QByteArray& frame = {});
    void Stop() { peer_.Stop(); }

    quint16 Port() const { return peer_.Port(); }
    QString StreamUrl() const;
    QString ErrorText() const { return error_.isEmpty() ? peer_.ErrorText() : error_; }

private:
    ScriptPeer peer_{QStringLiteral(QB_HOSTILE_CAMERA_SCRIPT)};
    QString error_;
};

} // namespace qb::test
