/*
 * Moves one camera's login and FTP password between the secret store, the shared login cache and
 * the camera. Read names the entry and asks; each answer runs through Answered into Take, which
 * fills the cache and emits the password. The other way, a login stored in the cache reaches
 * KeepLogin by signal. Copies of what the store holds decide whether a write is needed.
 */
#include "capture/secret_keeper.h"

#include <QPointer>

#include "platform/keyring/camera_secrets.h"
#include "platform/media/login_cache.h"

namespace qb::capture {

SecretKeeper::SecretKeeper(keyring::SecretStore* store, media::LoginCache* logins,
                           std::chrono::milliseconds retry)
    : store_(store), logins_(logins), known_(store == nullptr) {
    // Connected only when both pointers are set, so KeepLogin can use them unchecked.
    if (store_ && logins_)
        connect(logins_, &media::LoginCache::loginStored, this, &SecretKeeper::KeepLogin);
    retry_.setSingleShot(true);
    retry_.setInterval(retry);
    connect(&retry_, &QTimer::timeout, this, &SecretKeeper::Ask);
}

void SecretKeeper::Read(const QString& cameraKey, const QString& hostPort) {
    cameraKey_ = cameraKey;
    hostPort_ = hostPort;
    if (!store_)
        return;
    known_ = false;
    Ask();
}

void SecretKeeper::Ask() {
    if (stopped_)
        return;
    // The answer may arrive after this object is gone; the QPointer is null by then and the answer
    // is dropped.
    QPointer<SecretKeeper> self(this);
    store_->Read(cameraKey_, [self](const keyring::ReadResult& result) {
        if (self && !self->stopped_)
            self->Answered(result);
    });
}

void SecretKeeper::Answered(const keyring::ReadResult& result) {
    // Runs before known() is emitted, so listeners find the secrets already in place.
    Take(result.secrets);
    switch (result.status) {
    case keyring::Status::Ok:
        failed_ = false;
        break;
    case keyring::Status::Unavailable:
        if (!std::exchange(unavailable_, true))
            Q_EMIT notKept();
        break;
    case keyring::Status::Failed:
        failed_ = true;
        // Single-shot, so each failed answer arms one more try; any other answer ends the cycle.
        retry_.start(); // unlocked later, it gives what it keeps then
        break;
    }
    // Emitted for the first answer after a Read, even a failed one; answers to retries do not
    // repeat it.
    if (!std::exchange(known_, true))
        Q_EMIT known();
}

void SecretKeeper::Take(const keyring::CameraSecrets& secrets) {
    if (secrets.login) {
        // Set before the cache is filled, so the loginStored that follows does not write the same
        // login back.
        keptLogin_ = keyring::EncodeLogin(*secrets.login);
        // A login typed meanwhile, or one of another camera of the host, stays.
        // Stored, it serves a camera that asked in vain at once.
        if (logins_ && !logins_->Find(hostPort_))
            logins_->Store(hostPort_, media::Login{secrets.login->user, secrets.login->password});
    }
    if (secrets.ftpPassword) {
        keptFtpPassword_ = *secrets.ftpPassword;
        Q_EMIT ftpPasswordFound(*secrets.ftpPassword);
    }
}

void SecretKeeper::KeepLogin(const QString& hostPort) {
    // Until the first answer, keptLogin_ does not say what the store holds, so comparing with it
    // would mean nothing.
    if (hostPort != hostPort_ || stopped_ || !known_)
        return;
    const std::optional<media::Login> login = logins_->Find(hostPort);
    if (!login)
        return;
    if (login->user.isEmpty() && login->password.isEmpty()) {
        // The camera takes no login now: nothing is kept for it.
        if (!keptLogin_.isEmpty()) {
            keptLogin_.clear();
            store_->Remove(cameraKey_, keyring::SecretParts{true, false});
        }
        return;
    }
    const QString encoded = keyring::EncodeLogin(keyring::Login{login->user, login->password});
    if (encoded == keptLogin_)
        return;
    keptLogin_ = encoded;
    store_->Write(cameraKey_, keyring::CameraSecrets{keyring::Login{login->user, login->password},
                                                     std::nullopt});
}

void SecretKeeper::KeepFtpPassword(const QString& password) {
    if (!store_ || password == keptFtpPassword_)
        return;
    keptFtpPassword_ = password;
    if (password.isEmpty())
        store_->Remove(cameraKey_, keyring::SecretParts{false, true});
    else
        store_->Write(cameraKey_, keyring::CameraSecrets{std::nullopt, password});
}

void SecretKeeper::KeepTypedLogin(const QString& key, const media::Login& login) {
    if (stopped_)
        return;
    if (key == cameraKey_ && logins_) {
        logins_->Store(hostPort_, login); // written back through loginStored
        // KeepLogin has handled the signal by now. Before the first answer it turns the signal
        // down, and the write below does the work.
        if (store_ && known_)
            return;
    }
    if (!store_)
        return;
    const keyring::Login kept{login.user, login.password};
    // keptLogin_ mirrors this camera's entry only, so a login for another key is written without
    // comparing.
    if (key == cameraKey_) {
        if (keyring::EncodeLogin(kept) == keptLogin_)
            return;
        keptLogin_ = keyring::EncodeLogin(kept);
    }
    store_->Write(key, keyring::CameraSecrets{kept, std::nullopt});
}

QString SecretKeeper::WhyUnknown() const {
    if (!Keeps())
        return QStringLiteral("is not kept without a keyring");
    if (failed_)
        return QStringLiteral("could not be read where it is kept (a locked keyring, a secrets "
                              "file refused: the log says which)");
    return {};
}

void SecretKeeper::Stop() {
    stopped_ = true;
    retry_.stop();
}

} // namespace qb::capture
