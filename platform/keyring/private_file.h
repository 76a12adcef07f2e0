#pragma once
#include <QByteArray>
#include <QString>

namespace qb::keyring {

// A file of secrets as read, or why it was not.
struct PrivateFileRead {
    enum class Outcome {
        Read,
        Missing,
        Refused, // a link, not a regular file, not the user's, open to others, too large
        Failed,  // the file system's error
    };
    Outcome outcome = Outcome::Missing;
    bool openToOthers = false; // group or others have access (the file is refused for it)
    QByteArray bytes;
    QString why; // for Refused and Failed: one sentence that names the file, never its text
};

// Reads the secrets file. It is refused when it is a symbolic link (never
// followed), not a regular file, not owned by the user, open in any way to
// group or others (the mode in the sentence), or over 1 MiB.
PrivateFileRead ReadSecretsFile(const QString& path);
// The same for its owner who is about to write it again, private: a file open
// to others is read too (openToOthers tells).
PrivateFileRead ReadSecretsFileToRewrite(const QString& path);

// Reads a credential that systemd passed: never through a link, only a
// regular file, at most 64 KiB.
PrivateFileRead ReadCredentialFile(const QString& path);

// Replaces the secrets file whole: the bytes go to a temporary file made 0600
// in the same folder (made 0700 when missing, and made 0700 when it is the
// user's and open to others), flushed to disk and renamed over the path. On
// failure the previous file stays; the answer says why, empty on success.
QString WriteSecretsFile(const QString& path, const QByteArray& bytes);

} // namespace qb::keyring
