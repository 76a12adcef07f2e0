#pragma once
#include <deque>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "platform/keyring/secret_store.h"

namespace qb::test {

// A secret store whose reads wait until the test answers them, and which
// records every write and removal (each answered Ok from the event loop).
class ScriptedSecretStore final : public QObject, public keyring::SecretStore {
public:
    struct Removal {
        QString key;
        keyring::SecretParts parts;
    };

    void Read(const QString& cameraKey, ReadCallback done) override {
        reads.push_back(cameraKey);
        waiting.push_back(std::move(done));
    }
    void Write(const QString& cameraKey, const keyring::CameraSecrets& secrets,
               DoneCallback done) override {
        writes.emplace_back(cameraKey, secrets);
        Later([done] {
            if (done)
                done(keyring::Status::Ok);
        });
    }
    void Remove(const QString& cameraKey, keyring::SecretParts parts, DoneCallback done) override {
        removals.push_back({cameraKey, parts});
        Later([done] {
            if (done)
                done(keyring::Status::Ok);
        });
    }
    void Finish(std::chrono::milliseconds) override {}

    // Answers the oldest read waiting, from the event loop as a store does.
    void Answer(keyring::Status status, keyring::CameraSecrets secrets = {}) {
        if (waiting.empty())
            return;
        ReadCallback done = std::move(waiting.front());
        waiting.pop_front();
        Later([done, status, secrets] { done(keyring::ReadResult{status, secrets}); });
    }

    std::vector<QString> reads;
    std::deque<ReadCallback> waiting;
    std::vector<std::pair<QString, keyring::CameraSecrets>> writes;
    std::vector<Removal> removals;

private:
    void Later(std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    }
};

} // namespace qb::test
