#pragma once
#include "platform/keyring/camera_secrets.h"
#include "platform/keyring/secret_store.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace QKeychain {
class Job;
}

namespace qb::keyring {

// The desktop keyring (the Secret Service, or KWallet) through QtKeychain.
// One per program, on the user-interface thread. No call waits on the keyring:
// each callback runs later from the event loop, never inside the call, and
// may outlive the caller (capture a weak_ptr or QPointer). The first call
// connects to the session bus (a local socket) and asks it, asynchronously,
// whether a Secret Service or KWallet runs or can be started; without one, or
// without a session bus, one log line says why and every call reports
// Unavailable at once for the rest of the run. Nothing is ever written
// anywhere but the keyring, and no secret is logged.
class Keyring : public QObject, public SecretStore {
    Q_OBJECT
public:
    // `answerLimit` bounds how long a call waits for the keyring (a daemon
    // that hangs); a late answer is dropped.
    explicit Keyring(std::chrono::milliseconds answerLimit = std::chrono::seconds(20),
                     QObject* parent = nullptr);
    ~Keyring() override;

    void Read(const QString& cameraKey, ReadCallback done) override;
    void Write(const QString& cameraKey, const CameraSecrets& secrets,
               DoneCallback done = {}) override;
    void Remove(const QString& cameraKey, SecretParts parts = {}, DoneCallback done = {}) override;
    void Finish(std::chrono::milliseconds limit) override;

private:
    struct Answer {
        Status status = Status::Ok;
        bool found = false;
        QString text;
    };
    using AnswerCallback = std::function<void(const Answer&)>;
    struct Gather;

    void ReadEntry(const QString& entryKey, AnswerCallback done);
    void WriteEntry(const QString& entryKey, const QString& text, AnswerCallback done);
    void RemoveEntry(const QString& entryKey, AnswerCallback done);
    void Run(QKeychain::Job* job, const QString& entryKey, AnswerCallback done);
    void Start(QKeychain::Job* job, const QString& entryKey, AnswerCallback done);
    Answer Classify(QKeychain::Job* job, const QString& entryKey);
    void Probe();
    void AskBus(const QString& method, std::function<void(bool found)> then);
    void ProbeDone(const QString& whyUnavailable);
    void Post(std::function<void()> call);
    // Counts the call as unanswered until its callback has run.
    std::function<void(const ReadResult&)> Counted(std::function<void(const ReadResult&)> done);

    enum class Availability { Unknown, Probing, Available, Unavailable };

    std::chrono::milliseconds answerLimit_;
    Availability availability_ = Availability::Unknown;
    std::vector<std::function<void()>> waitingForProbe_;
    std::set<QKeychain::Job*> running_;
    int unanswered_ = 0; // calls whose callback has not run yet
};

} // namespace qb::keyring
