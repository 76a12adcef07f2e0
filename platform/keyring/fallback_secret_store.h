#pragma once
#include <QObject>

#include "platform/keyring/secret_store.h"

namespace qb::keyring {

// Asks `first` (the desktop keyring) and, only where it answers Unavailable
// (no keyring on this machine), reads `fallback` (FileSecrets) instead. A
// keyring that answers, or that fails (a locked one), is the answer. Writes
// and removals go to `first` alone: the fallback's files are the user's.
// Both stores must outlive it; an answer that comes after it is gone is
// dropped.
class FallbackSecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    FallbackSecretStore(SecretStore& first, SecretStore& fallback, QObject* parent = nullptr);

    void Read(const QString& cameraKey, ReadCallback done) override;
    void Write(const QString& cameraKey, const CameraSecrets& secrets,
               DoneCallback done = {}) override;
    void Remove(const QString& cameraKey, SecretParts parts = {}, DoneCallback done = {}) override;
    void Finish(std::chrono::milliseconds limit) override;

private:
    SecretStore& first_;
    SecretStore& fallback_;
};

} // namespace qb::keyring
