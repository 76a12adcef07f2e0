#pragma once
#include <chrono>

#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/keyring/secret_store.h"

#include "platform/media/login_cache.h"

namespace qb::capture {

// A camera's login and FTP password between runs, in the program's secret
// store (the desktop keyring). Its entry is read when the camera opens: the
// login goes into the program's logins (unless one is there already), the
// FTP password is offered to the camera. A store that fails (a locked
// keyring) is asked again now and then, and what it gives then is used at
// once. A login that worked and an FTP password that was stored are written
// back when they differ from what is kept; one cleared is removed.
class SecretKeeper : public QObject {
    Q_OBJECT
public:
    // `retry`: how long a store that failed is left before it is asked again.
    SecretKeeper(keyring::SecretStore* store, media::LoginCache* logins,
                 std::chrono::milliseconds retry);

    // Reads the camera's entry; the answer comes later (known(), then Known()).
    void Read(const QString& cameraKey, const QString& hostPort);
    // The first answer has come, or there is no store to ask.
    bool Known() const { return known_; }
    // Whether what is typed is kept for the next run: false without a store,
    // or once it said it has nowhere to keep it.
    bool Keeps() const { return store_ != nullptr && !unavailable_; }
    // Why a password the store may keep is not known now (none: the store
    // answered, so what it did not give is not kept): without a store, one
    // with nowhere to keep it, or one that failed (a locked keyring, a
    // secrets file refused).
    QString WhyUnknown() const;
    // Writes the FTP password when it is not what is kept; removes it when cleared.
    void KeepFtpPassword(const QString& password);
    // A login typed into an address: kept under that address's key (the
    // camera's own makes it the camera's login now).
    void KeepTypedLogin(const QString& key, const media::Login& login);
    // The camera closed: nothing more is read or written.
    void Stop();

Q_SIGNALS:
    void known();
    void ftpPasswordFound(const QString& password);
    // The store has nowhere to keep secrets (no keyring runs).
    void notKept();

private:
    void Ask();
    void Answered(const keyring::ReadResult& result);
    void Take(const keyring::CameraSecrets& secrets);
    void KeepLogin(const QString& hostPort);

    keyring::SecretStore* store_;
    media::LoginCache* logins_;
    QString cameraKey_;
    QString hostPort_;  // the stream's "host:port", as logins are cached
    QString keptLogin_; // what the store holds, so it is written only when changed
    QString keptFtpPassword_;
    QTimer retry_;
    bool known_;
    bool unavailable_ = false;
    bool failed_ = false; // its last answer was a failure
    bool stopped_ = false;
};

} // namespace qb::capture
