#include "capture/secret_keeper.h"

#include <QPointer>

#include "platform/keyring/keyring.h"
#include "platform/media/login_cache.h"

namespace qb::capture {

SecretKeeper::SecretKeeper(keyring::Keyring* keyring, media::LoginCache* logins)
    : keyring_(keyring), logins_(logins), known_(keyring == nullptr) {
    if (keyring_ && logins_)
        connect(logins_, &media::LoginCache::loginStored, this, &SecretKeeper::KeepLogin);
}

void SecretKeeper::Read(const QString& cameraKey, const QString& hostPort) {
    cameraKey_ = cameraKey;
    hostPort_ = hostPort;
    if (!keyring_)
        return;
    known_ = false;
    QPointer<SecretKeeper> self(this);
    keyring_->Read(cameraKey_, [self](const keyring::ReadResult& result) {
        if (self)
            self->Take(result.secrets);
    });
}

void SecretKeeper::Take(const keyring::CameraSecrets& secrets) {
    if (secrets.login) {
        keptLogin_ = keyring::EncodeLogin(*secrets.login);
        // A login typed meanwhile, or one of another camera of the host, stays.
        if (logins_ && !logins_->find(hostPort_))
            logins_->store(hostPort_, media::Login{secrets.login->user, secrets.login->password});
    }
    if (secrets.ftpPassword) {
        keptFtpPassword_ = *secrets.ftpPassword;
        Q_EMIT ftpPasswordFound(*secrets.ftpPassword);
    }
    known_ = true;
    Q_EMIT known();
}

void SecretKeeper::KeepLogin(const QString& hostPort) {
    if (hostPort != hostPort_ || stopped_ || !known_)
        return;
    const std::optional<media::Login> login = logins_->find(hostPort);
    if (!login)
        return;
    const QString encoded = keyring::EncodeLogin(keyring::Login{login->user, login->password});
    if (encoded == keptLogin_)
        return;
    keptLogin_ = encoded;
    keyring_->Write(cameraKey_, keyring::CameraSecrets{keyring::Login{login->user, login->password},
                                                       std::nullopt});
}

void SecretKeeper::KeepFtpPassword(const QString& password) {
    if (!keyring_ || password.isEmpty() || password == keptFtpPassword_)
        return;
    keptFtpPassword_ = password;
    keyring_->Write(cameraKey_, keyring::CameraSecrets{std::nullopt, password});
}

} // namespace qb::capture
