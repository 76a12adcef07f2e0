/*
 * Sends one file over a session and reports how far it got. The steps run in a fixed order:
 * session, address check, connection, folder, put; the first that fails ends the upload with its
 * own result. What a server turned out not to support is noted in passiveServers, so later uploads
 * start with the right mode.
 */
#include "capture/upload.h"

#include <QElapsedTimer>

#include "capture/capture_log.h"
#include "platform/core/outside_text.h"
#include "platform/ftp/connection.h"

namespace qb::capture {
// passiveServers may be null: the passive retry still happens, but nothing is remembered for the
// next upload.
UploadOutcome RunUpload(const UploadJob& job, const SessionOpener& openSession,
                        const std::atomic<bool>* cancel, ftp::PassiveServers* passiveServers) {
    QElapsedTimer timer;
    timer.start();
    UploadOutcome outcome;
    outcome.localPath = job.localPath;
    outcome.remoteName = job.remoteName;
    // A login typed into the address (refused, but perhaps with the password) is
    // masked, and a line break would start a log line of its own.
    outcome.server = core::SafeText(
        core::WithoutSecret(core::MaskUrlPassword(job.target.server), job.target.password));
    // Parsed early because the folder may come from it, yet a bad address is reported only once a
    // session exists.
    const std::optional<ftp::Address> address = ftp::ParseAddress(job.target.server);
    // The typed path wins over the address's folder.
    outcome.folder = !job.target.folder.isEmpty()            ? job.target.folder
                     : address && !address->folder.isEmpty() ? address->folder
                                                             : QStringLiteral("./");
    // Every return goes through here, so the time is set for failures too, counted from the start
    // of the call.
    const auto finish = [&](UploadOutcome::Result result, const QString& message) {
        outcome.result = result;
        outcome.message = message;
        outcome.milliseconds = timer.elapsed();
        return outcome;
    };

    const std::unique_ptr<ftp::Session> session = openSession(kAgentName, cancel);
    if (!session)
        return finish(UploadOutcome::Result::NoSession, kAgentName);
    if (!address) {
        return finish(UploadOutcome::Result::LoginFailed,
                      QStringLiteral("The FTP URL is not a host name or an ftp://, ftps:// or "
                                     "sftp:// address without user name or password; nothing "
                                     "was sent."));
    }
    // A server noted earlier starts passive, which spares it the active attempt that would fail.
    const bool passive = passiveServers && passiveServers->Contains(address->host, address->port);
    ftp::Connected connected = ftp::Connection::Open(
        *session, ftp::Login{address->host, address->port, job.target.user, job.target.password,
                             address->protocol, passive});
    if (!connected.connection) {
        return finish(UploadOutcome::Result::LoginFailed,
                      connected.error ? connected.error->message : QString());
    }
    if (const auto error = connected.connection->ChangeFolder(outcome.folder))
        return finish(UploadOutcome::Result::FolderFailed, error->message);
    // Taken after the folder is entered and before the put, so a failed transfer still reports
    // where the file was to go.
    outcome.remotePath = connected.connection->RemotePath(job.remoteName);
    // Has to come before PutFile, which would otherwise try the rename again.
    if (passiveServers && passiveServers->RefusesRenames(address->host, address->port))
        connected.connection->StoreDirectly();
    auto error = connected.connection->PutFile(job.localPath, job.remoteName);
    // Only a failed active data connection earns a second put, and only one. Its result replaces
    // the first error, so a retry that succeeds counts as uploaded.
    if (error && error->activeDataFailed) {
        if (passiveServers)
            passiveServers->Add(address->host, address->port);
        qCInfo(lcCapture).noquote()
            << "the FTP server" << address->host << "could not make an active data connection ("
            << error->message << "); sending" << job.remoteName
            << "again in passive mode, which this server gets from now on";
        connected.connection->UsePassive();
        error = connected.connection->PutFile(job.localPath, job.remoteName);
    }
    // Looked at before the error, so a refusal is noted even when the put failed.
    // AddRefusingRenames returning false keeps the log line from repeating.
    if (const auto& refusal = connected.connection->RenameRefusal();
        refusal &&
        (!passiveServers || passiveServers->AddRefusingRenames(address->host, address->port))) {
        qCInfo(lcCapture).noquote()
            << "the server" << core::SafeText(address->host) << "refused to rename"
            << core::SafeText(u'.' + job.remoteName) << "into place (" << *refusal
            << "); it was stored under its name directly, as every file to this server is from"
            << "now on";
    }
    if (error)
        return finish(UploadOutcome::Result::SendFailed, error->message);
    return finish(UploadOutcome::Result::Uploaded, {});
}

} // namespace qb::capture
