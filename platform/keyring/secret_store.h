#pragma once
#include <chrono>
#include <functional>

#include <QString>

#include "platform/keyring/camera_secrets.h"

namespace qb::keyring {

enum class Status {
    Ok,          // done; a read part that is absent is not stored
    Unavailable, // nowhere to keep secrets (no keyring daemon, no session bus)
    Failed,      // it refused or did not answer in time (a locked keyring, say)
};

struct ReadResult {
    Status status = Status::Ok;
    CameraSecrets secrets; // what was found, even when another part failed
};

// Which parts of a camera's secrets a removal takes.
struct SecretParts {
    bool login = true;
    bool ftpPassword = true;
};

// Where a camera's login and FTP password are kept between runs: the desktop
// keyring, or the files of a machine without one. No call waits: each
// callback runs later from the event loop, never inside the call, and may
// outlive the caller (capture a weak_ptr or QPointer). No secret is logged.
class SecretStore {
public:
    using ReadCallback = std::function<void(const ReadResult&)>;
    using DoneCallback = std::function<void(Status)>;

    virtual ~SecretStore() = default;
    // Reads both parts of the camera's entry.
    virtual void Read(const QString& cameraKey, ReadCallback done) = 0;
    // Writes the parts that are present and leaves the others as they are.
    virtual void Write(const QString& cameraKey, const CameraSecrets& secrets,
                       DoneCallback done = {}) = 0;
    // Removes the parts named; a part that is not stored is no failure.
    virtual void Remove(const QString& cameraKey, SecretParts parts = {},
                        DoneCallback done = {}) = 0;
    // Runs the event loop until every call made so far is answered, for at
    // most `limit`: the program ends right after.
    virtual void Finish(std::chrono::milliseconds limit) = 0;
};

} // namespace qb::keyring
