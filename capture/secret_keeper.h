#pragma once
#include <QObject>
#include <QString>

namespace qb::keyring {
class Keyring;
struct CameraSecrets;
} // namespace qb::keyring
namespace qb::media {
class LoginCache;
}

namespace qb::capture {

// A camera's login and FTP password between runs, in the desktop keyring. Its
// entry is read when the camera opens: the login goes into the program's
// logins (unless one is there already), the FTP password is offered to the
// camera. A login that worked and an FTP password that was stored are written
// back when they differ from what the keyring holds. Without a keyring there
// is nothing to read and nothing is kept.
class SecretKeeper : public QObject {
    Q_OBJECT
public:
    SecretKeeper(keyring::Keyring* keyring, media::LoginCache* logins);

    // Reads the camera's entry; the answer comes later (known(), then Known()).
    void Read(const QString& cameraKey, const QString& hostPort);
    // The answer has come, or there is no keyring to ask.
    bool Known() const { return known_; }
    // Writes the FTP password when it is not what the keyring holds.
    void KeepFtpPassword(const QString& password);
    // The camera closed: nothing more is written.
    void Stop() { stopped_ = true; }

Q_SIGNALS:
    void known();
    void ftpPasswordFound(const QString& password);

private:
    void Take(const keyring::CameraSecrets& secrets);
    void KeepLogin(const QString& hostPort);

    keyring::Keyring* keyring_;
    media::LoginCache* logins_;
    QString cameraKey_;
    QString hostPort_;  // the stream's "host:port", as logins are cached
    QString keptLogin_; // what the keyring holds, so it is written only when changed
    QString keptFtpPassword_;
    bool known_;
    bool stopped_ = false;
};

} // namespace qb::capture
