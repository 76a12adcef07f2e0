#include "capture/upload.h"

#include <QElapsedTimer>

#include "platform/ftp/connection.h"

namespace qb::capture {
namespace {

constexpr int kFtpPort = 21;

} // namespace

UploadOutcome RunUpload(const UploadJob& job, const SessionOpener& openSession,
                        const std::atomic<bool>* cancel) {
    QElapsedTimer timer;
    timer.start();
    UploadOutcome outcome;
    outcome.localPath = job.localPath;
    outcome.remoteName = job.remoteName;
    outcome.server = job.target.server;
    outcome.folder = job.target.folder.isEmpty() ? QStringLiteral("./") : job.target.folder;
    const auto finish = [&](UploadOutcome::Result result, const QString& message) {
        outcome.result = result;
        outcome.message = message;
        outcome.milliseconds = timer.elapsed();
        return outcome;
    };

    const std::unique_ptr<ftp::Session> session = openSession(kAgentName, cancel);
    if (!session)
        return finish(UploadOutcome::Result::NoSession, kAgentName);
    ftp::Connected connected = ftp::Connection::Open(
        *session, ftp::Login{job.target.server, kFtpPort, job.target.user, job.target.password});
    if (!connected.connection) {
        return finish(UploadOutcome::Result::LoginFailed,
                      connected.error ? connected.error->message : QString());
    }
    if (const auto error = connected.connection->ChangeFolder(outcome.folder))
        return finish(UploadOutcome::Result::FolderFailed, error->message);
    if (const auto error = connected.connection->PutFile(job.localPath, job.remoteName))
        return finish(UploadOutcome::Result::SendFailed, error->message);
    return finish(UploadOutcome::Result::Uploaded, {});
}

} // namespace qb::capture
