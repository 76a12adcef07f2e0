/*
 * Chains two secret stores: a read moves on to the second from inside the first one's callback,
 * while writes and removals are passed straight through.
 */
#include "platform/keyring/fallback_secret_store.h"

#include <QDeadlineTimer>
#include <QPointer>

namespace qb::keyring {

FallbackSecretStore::FallbackSecretStore(SecretStore& first, SecretStore& fallback, QObject* parent)
    : QObject(parent), first_(first), fallback_(fallback) {}

void FallbackSecretStore::Read(const QString& cameraKey, ReadCallback done) {
    // The callbacks may run after this object is destroyed; the guarded pointer turns null then,
    // and is checked before fallback_ is reached or done is called.
    const QPointer<FallbackSecretStore> self(this);
    first_.Read(cameraKey, [self, cameraKey, done = std::move(done)](const ReadResult& result) {
        if (!self)
            return;
        if (result.status != Status::Unavailable) {
            if (done)
                done(result);
            return;
        }
        self->fallback_.Read(cameraKey, [self, done](const ReadResult& found) {
            if (self && done)
                done(found);
        });
    });
}

void FallbackSecretStore::Write(const QString& cameraKey, const CameraSecrets& secrets,
                                DoneCallback done) {
    first_.Write(cameraKey, secrets, std::move(done));
}

void FallbackSecretStore::Remove(const QString& cameraKey, SecretParts parts, DoneCallback done) {
    first_.Remove(cameraKey, parts, std::move(done));
}

void FallbackSecretStore::Finish(std::chrono::milliseconds limit) {
    // Both stores share one limit: if the first takes 300 of 500 ms, the fallback gets the
    // remaining 200, and 0 once the time is used up.
    const QDeadlineTimer deadline(limit);
    first_.Finish(limit);
    fallback_.Finish(std::chrono::milliseconds(deadline.remainingTime()));
}

} // namespace qb::keyring
