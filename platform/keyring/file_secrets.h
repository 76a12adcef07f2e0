#pragma once
#include <map>

#include <QObject>
#include <QString>

#include "platform/keyring/secret_store.h"
#include "platform/keyring/secrets_file.h"

namespace qb::keyring {

// Where FileSecrets looks.
struct SecretSources {
    QString credentialsFolder; // systemd's credentials; empty: none
    QString secretsFile;

    // $CREDENTIALS_DIRECTORY (set by systemd for a unit with LoadCredential=)
    // and DefaultSecretsFilePath().
    static SecretSources FromEnvironment();
};

// A camera's login and FTP password for a machine without a desktop keyring:
// from systemd credentials (credential_name.h) or from the secrets file
// (secrets_file.h), never from the command line or the environment. A part
// found in both comes from the credential. Files are read at every call, so
// a changed file counts at the next read. A secrets file that others may
// read, or that is a link, is refused with a log line that names it and its
// mode; a complaint is logged again only once it has changed.
//
// The files are the user's, written by quillbeam-reg: this store only reads.
// Write and Remove change nothing and answer Unavailable.
class FileSecrets : public QObject, public SecretStore {
    Q_OBJECT
public:
    explicit FileSecrets(SecretSources sources = SecretSources::FromEnvironment(),
                         QObject* parent = nullptr);

    // Status Failed when the secrets file or a credential was refused or could
    // not be read (asked again, it reads them again); the parts found
    // elsewhere are still given.
    void Read(const QString& cameraKey, ReadCallback done) override;
    void Write(const QString& cameraKey, const CameraSecrets& secrets,
               DoneCallback done = {}) override;
    void Remove(const QString& cameraKey, SecretParts parts = {}, DoneCallback done = {}) override;
    void Finish(std::chrono::milliseconds limit) override;

    const SecretSources& Sources() const { return sources_; }

private:
    ReadResult ReadNow(const QString& cameraKey);
    std::optional<QString> Credential(const QString& cameraKey, SecretPart part, Status& status);
    // Logs `complaint` about `source` unless it is what was said last; an
    // empty one clears it.
    void Complain(const QString& source, const QString& complaint);
    // Runs `answer` from the event loop, counted until it has run.
    void Post(std::function<void()> answer);

    SecretSources sources_;
    std::map<QString, QString> lastComplaint_;
    int unanswered_ = 0;
};

} // namespace qb::keyring
