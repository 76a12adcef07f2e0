/*
 * Answers reads of a camera's login and FTP password from files, and turns writes and removals
 * away. Each public call queues its answer through Post(), which counts it so that Finish() can
 * wait for the rest. ReadNow() asks Credential() for both parts first and opens the secrets file
 * if one is still absent, while the status gathers the worst outcome on the way. Complain()
 * remembers the last message for each source, so a fault that persists is logged once.
 */
#include "platform/keyring/file_secrets.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringDecoder>

#include "platform/keyring/credential_name.h"
#include "platform/keyring/keyring_log.h"
#include "platform/keyring/private_file.h"

namespace qb::keyring {
namespace {

using Outcome = PrivateFileRead::Outcome;

// Compares the enum values as numbers, so it relies on Status being declared from best to worst.
Status Worse(Status a, Status b) {
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

QString LineFaults(const std::vector<SecretsLine>& lines) {
    QStringList faults;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].fault.isEmpty())
            faults += QStringLiteral("line %1: %2").arg(i + 1).arg(lines[i].fault);
    }
    return faults.join(QStringLiteral("; "));
}

} // namespace

SecretSources SecretSources::FromEnvironment() {
    // An unset variable gives an empty folder, which Credential() takes as no credentials.
    return SecretSources{qEnvironmentVariable("CREDENTIALS_DIRECTORY"), DefaultSecretsFilePath()};
}

FileSecrets::FileSecrets(SecretSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {}

void FileSecrets::Read(const QString& cameraKey, ReadCallback done) {
    // The files are read when the queued call runs, not when Read() is called.
    Post([this, cameraKey, done = std::move(done)] {
        const ReadResult result = ReadNow(cameraKey);
        if (done)
            done(result);
    });
}

void FileSecrets::Write(const QString&, const CameraSecrets&, DoneCallback done) {
    Post([done = std::move(done)] {
        if (done)
            done(Status::Unavailable);
    });
}

void FileSecrets::Remove(const QString&, SecretParts, DoneCallback done) {
    Post([done = std::move(done)] {
        if (done)
            done(Status::Unavailable);
    });
}

void FileSecrets::Finish(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Each turn is bounded to 20 ms so that the deadline is checked again. Other events of the
    // thread run here as well, so the caller must be ready for reentry.
    while (unanswered_ > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void FileSecrets::Post(std::function<void()> answer) {
    // Counted before queueing, so a Finish() that follows at once already sees this answer.
    ++unanswered_;
    QMetaObject::invokeMethod(
        this,
        [this, answer = std::move(answer)] {
            // Lowered before the answer runs, so a callback that calls Finish() does not wait for
            // itself.
            --unanswered_;
            answer();
        },
        Qt::QueuedConnection);
}

ReadResult FileSecrets::ReadNow(const QString& cameraKey) {
    ReadResult result;
    std::optional<QString> loginText = Credential(cameraKey, SecretPart::Login, result.status);
    std::optional<QString> ftpPassword =
        Credential(cameraKey, SecretPart::FtpPassword, result.status);

    // A credential that failed is absent here too, so the file may still supply that part while
    // the status stays Failed.
    if (!loginText || !ftpPassword) {
        const PrivateFileRead file = ReadSecretsFile(sources_.secretsFile);
        if (file.outcome == Outcome::Read) {
            const std::vector<SecretsLine> lines = ParseSecretsFile(file.bytes);
            const QString faults = LineFaults(lines);
            Complain(sources_.secretsFile,
                     faults.isEmpty() ? QString()
                                      : QStringLiteral("The secrets file %1 has lines that are "
                                                       "skipped: %2")
                                            .arg(sources_.secretsFile, faults));
            if (!loginText)
                loginText = FindSecretText(lines, cameraKey, SecretPart::Login);
            if (!ftpPassword)
                ftpPassword = FindSecretText(lines, cameraKey, SecretPart::FtpPassword);
        } else {
            // For a missing file `why` is empty, which clears the remembered complaint. The same
            // fault is then logged again if the file comes back with it.
            Complain(sources_.secretsFile, file.why);
            if (file.outcome != Outcome::Missing)
                result.status = Worse(result.status, Status::Failed);
        }
    }

    if (loginText) {
        result.secrets.login = DecodeLogin(*loginText);
        // A malformed login is left out without changing the status, and the log line names the
        // camera but not the text.
        if (!result.secrets.login)
            qCWarning(lcKeyring).noquote()
                << "The kept camera login of" << cameraKey
                << "is not a login ({\"password\":\"...\",\"user\":\"...\"}); ignored";
    }
    result.secrets.ftpPassword = std::move(ftpPassword);
    return result;
}

std::optional<QString> FileSecrets::Credential(const QString& cameraKey, SecretPart part,
                                               Status& status) {
    if (sources_.credentialsFolder.isEmpty())
        return std::nullopt;
    const QString name = CredentialName(cameraKey, part);
    if (name.isEmpty())
        return std::nullopt;
    const QString path = sources_.credentialsFolder + u'/' + name;
    const PrivateFileRead file = ReadCredentialFile(path);
    if (file.outcome != Outcome::Read) {
        Complain(path, file.why);
        if (file.outcome != Outcome::Missing)
            status = Worse(status, Status::Failed);
        return std::nullopt;
    }
    QByteArrayView bytes = file.bytes;
    // What `echo` and editors add is no part of a secret.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // At most one line ending goes: "abc\r\n" becomes "abc", while "abc\n\n" keeps one newline.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError() means something only after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        Complain(path, QStringLiteral("The credential %1 is not UTF-8; ignored").arg(path));
        status = Worse(status, Status::Failed);
        return std::nullopt;
    }
    Complain(path, {});
    return text;
}

void FileSecrets::Complain(const QString& source, const QString& complaint) {
    if (complaint.isEmpty()) {
        lastComplaint_.erase(source);
        return;
    }
    // A new source starts with an empty string, which differs from the non-empty complaint, so the
    // first one is logged.
    QString& last = lastComplaint_[source];
    if (last == complaint)
        return;
    last = complaint;
    qCWarning(lcKeyring).noquote() << complaint;
}

} // namespace qb::keyring
