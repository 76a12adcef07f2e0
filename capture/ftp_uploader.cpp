#include "capture/ftp_uploader.h"

#include <optional>

#include "capture/capture_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/prompter.h"

namespace qb::capture {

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

FtpUploader::FtpUploader(dialogs::Prompter& prompter, QWidget* owner, SessionOpener openSession,
                         ftp::PassiveServers* passiveServers)
    : prompter_(prompter), owner_(owner), openSession_(std::move(openSession)),
      passiveServers_(passiveServers) {
    qRegisterMetaType<UploadOutcome>();
    if (!openSession_) {
        openSession_ = [](const QString& agentName, const std::atomic<bool>* cancel) {
            return ftp::Session::Open(agentName, ftp::Timeouts{}, cancel);
        };
    }
}

FtpUploader::~FtpUploader() {
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool FtpUploader::FtpUpload(const UploadJob& job, WhenBusy whenBusy) {
    if (job.remoteName.isEmpty() || job.target.server.isEmpty()) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": no upload:")
            << (job.remoteName.isEmpty() ? "no image has been saved yet" : "no FTP server is set");
        return false;
    }
    if (running_) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": upload of") << job.remoteName
            << "skipped: the previous upload of this camera is still running";
        if (whenBusy == WhenBusy::ShowDuplicateBox)
            ShowBox(QStringLiteral("Previus connection running"), QStringLiteral(" Duplicate"));
        return false;
    }
    if (thread_.joinable())
        thread_.join(); // the previous upload's thread, already at its end
    running_ = true;
    thread_ = std::thread([this, job] {
        const UploadOutcome outcome = RunUpload(job, openSession_, &cancel_, passiveServers_);
        // Delivered on the user-interface thread; dropped if this object is gone.
        QMetaObject::invokeMethod(
            this, [this, outcome] { OnFinished(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void FtpUploader::OnFinished(const UploadOutcome& outcome) {
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    using Result = UploadOutcome::Result;
    if (outcome.ok()) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": uploaded") << outcome.remoteName << "to"
            << outcome.server << "as" << outcome.remotePath << "in" << outcome.milliseconds << "ms";
    } else {
        qCWarning(lcCapture).noquote()
            << logName_ + QStringLiteral(": upload of") << outcome.remoteName << "to"
            << outcome.server << "failed:" << UploadFailureText(outcome);
    }
    Q_EMIT uploadFinished(outcome);

    QString caption;
    switch (outcome.result) {
    case Result::NoSession:
        caption = QStringLiteral("InternetOpen");
        break;
    case Result::LoginFailed:
        caption = QStringLiteral("Error");
        break;
    case Result::SendFailed:
        caption = QStringLiteral(" Send Error");
        break;
    case Result::Uploaded:
    case Result::FolderFailed: // no box for a folder that cannot be entered
        return;
    }
    if (boxOpen_) {
        qCInfo(lcCapture).noquote()
            << logName_ + QStringLiteral(": no box for this failure: the upload box is still open");
        return;
    }
    boxOpen_ = true;
    ShowBox(outcome.message, caption);
    boxOpen_ = false;
}

void FtpUploader::ShowBox(const QString& text, const QString& caption) {
    // The box's event loop lets the user close the owner meanwhile.
    std::optional<dialogs::Dialog::HandlerScope> keepOwner;
    if (auto* dialog = qobject_cast<dialogs::Dialog*>(owner_.data()))
        keepOwner.emplace(*dialog);
    prompter_.messageBox(owner_, text, caption, dialogs::MessageIcon::Information,
                         dialogs::MessageButtons::Ok);
}

} // namespace qb::capture
