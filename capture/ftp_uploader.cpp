/*
 * Runs uploads on a worker thread and brings each result back to the uploader's own thread as a
 * queued call. FtpUpload starts a thread with a fresh Run; the thread sends the file, deletes old
 * uploads if the job asks for it, and posts OnFinished, which joins the thread, logs and emits the
 * signals. running_ and thread_ belong to the uploader's side alone, while Run holds what both
 * sides touch and is kept alive by whichever lets go last.
 */
#include "capture/ftp_uploader.h"

#include "capture/capture_log.h"
#include "capture/remote_delete.h"
#include "capture/upload_threads.h"

namespace qb::capture {

// A success gives an empty text even if the outcome carries a message. A failure without a message
// gives the step alone, with no dash left hanging.
QString UploadFailureText(const UploadOutcome& outcome) {
    using Result = UploadOutcome::Result;
    QString text;
    switch (outcome.result) {
    case Result::Uploaded:
        return {};
    case Result::NoSession:
        text = QStringLiteral("the network library could not start");
        break;
    case Result::LoginFailed:
        text = QStringLiteral("cannot log in");
        break;
    case Result::FolderFailed:
        text = QStringLiteral("cannot enter the folder ") + outcome.folder;
        break;
    case Result::SendFailed:
        text = QStringLiteral("cannot send the file");
        break;
    }
    return outcome.message.isEmpty() ? text : text + QStringLiteral(" - ") + outcome.message;
}

FtpUploader::FtpUploader(SessionOpener openSession, ftp::PassiveServers* passiveServers,
                         UploadThreads* leftovers)
    : openSession_(std::move(openSession)), passiveServers_(passiveServers), leftovers_(leftovers) {
    // Registered so that the signals' arguments can also travel through queued connections.
    qRegisterMetaType<UploadOutcome>();
    qRegisterMetaType<retention::RemoteDeleteOutcome>();
    if (!openSession_) {
        openSession_ = [](const QString& agentName, const std::atomic<bool>* cancel) {
            return ftp::Session::Open(agentName, ftp::Timeouts{}, cancel);
        };
    }
}

FtpUploader::~FtpUploader() {
    LetGo();
}

void FtpUploader::LetGo() {
    if (run_) {
        {
            // If the thread is posting its result at this moment, the lock waits until the call is
            // queued, and Qt drops that call with this object. Once ownerGone is set, the thread
            // no longer touches the uploader.
            std::lock_guard lock(run_->mutex);
            run_->ownerGone = true;
        }
        run_->cancel = true;
    }
    if (!thread_.joinable())
        return;
    // A std::thread destroyed while joinable ends the program, so it is either handed on or
    // joined. The ended flag has its own shared pointer and is set as the thread's last step,
    // which tells when a join will no longer have to wait.
    if (leftovers_)
        leftovers_->Adopt(std::move(thread_), run_->ended);
    else
        thread_.join();
}

FtpUploader::Start FtpUploader::FtpUpload(const UploadJob& job) {
    if (job.remoteName.isEmpty() || job.target.server.isEmpty()) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": no upload:")
            << (job.remoteName.isEmpty() ? "no image has been saved yet" : "no FTP server is set");
        return Start::NothingToSend;
    }
    // The flag is cleared in OnFinished, so the uploader stays busy until the event loop has
    // delivered the result, even if the thread has already ended.
    if (running_) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": upload of") << job.remoteName
            << "skipped: the previous upload of this camera is still running";
        return Start::Busy;
    }
    if (thread_.joinable())
        thread_.join(); // the previous upload's thread, already at its end
    running_ = true;
    // A new Run for each upload keeps an earlier cancel or ended flag from reaching this one.
    run_ = std::make_shared<Run>();
    // The thread reads only its own copies: the job, the session maker and what
    // it shares with this uploader.
    thread_ = std::thread(
        [this, run = run_, job, openSession = openSession_, passiveServers = passiveServers_] {
            const UploadOutcome outcome = RunUpload(job, openSession, &run->cancel, passiveServers);
            // Old uploads go with the same login, once the server took the new one.
            std::optional<retention::RemoteDeleteOutcome> deletes;
            if (job.deletes && outcome.Ok() && !run->cancel)
                deletes = RunRemoteDeletes(*job.deletes, openSession, &run->cancel);
            {
                std::lock_guard lock(run->mutex);
                if (!run->ownerGone) {
                    // Delivered on the user-interface thread; dropped once this object is gone.
                    QMetaObject::invokeMethod(
                        this, [this, outcome, deletes] { OnFinished(outcome, deletes); },
                        Qt::QueuedConnection);
                }
            }
            *run->ended = true;
        });
    return Start::Started;
}

void FtpUploader::OnFinished(const UploadOutcome& outcome,
                             const std::optional<retention::RemoteDeleteOutcome>& deletes) {
    // Cleared before the signals go out, so a slot of uploadFinished can start the next upload at
    // once. The join is short: the thread posted this call with only its last steps left.
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    if (outcome.Ok()) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": uploaded") << outcome.remoteName << "to"
            << outcome.server << "as" << outcome.remotePath << "in" << outcome.milliseconds << "ms";
    } else {
        qCWarning(lcCapture).noquote()
            << logName_ + QStringLiteral(": upload of") << outcome.remoteName << "to"
            << outcome.server << "failed:" << UploadFailureText(outcome);
    }
    Q_EMIT uploadFinished(outcome);
    if (deletes)
        Q_EMIT remoteDeletesFinished(*deletes);
}

} // namespace qb::capture
