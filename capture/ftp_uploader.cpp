#include "capture/ftp_uploader.h"

#include "capture/capture_log.h"

namespace qb::capture {
namespace {

const QString kAgentName = QStringLiteral("_TarnwickOstra");
constexpr int kFtpPort = 21;

} // namespace

FtpUploader::FtpUploader(dialogs::Prompter& prompter, QWidget* owner, SessionOpener openSession)
    : prompter_(prompter), owner_(owner), openSession_(std::move(openSession)) {
    if (!openSession_) {
        openSession_ = [](const QString& agentName) { return ftp::Session::Open(agentName); };
    }
}

void FtpUploader::FtpUpload(const QString& localPath, const QString& remoteName,
                            const ftp::Target& target) {
    if (remoteName.isEmpty() || target.server.isEmpty()) {
        qCInfo(lcCapture) << "no upload:"
                          << (remoteName.isEmpty() ? "no image has been saved yet"
                                                   : "no FTP server is set");
        return;
    }
    // A box of an earlier call is open and its event loop brought us here. An
    // open session counts too, so that no handle is replaced while still in use.
    if (busy()) {
        ShowBox(QStringLiteral("Previus connection running"), QStringLiteral(" Duplicate"));
        return;
    }
    const QString folder = target.folder.isEmpty() ? QStringLiteral("./") : target.folder;

    ftpSession_ = openSession_(kAgentName);
    if (!ftpSession_) {
        qCWarning(lcCapture) << "upload failed: the network library could not start";
        ShowBox(kAgentName, QStringLiteral("InternetOpen"));
        return;
    }

    ftp::Connected connected = ftp::Connection::Open(
        *ftpSession_, ftp::Login{target.server, kFtpPort, target.user, target.password});
    if (!connected.connection) {
        const QString why = connected.error ? connected.error->message : QString();
        qCWarning(lcCapture).noquote() << "upload of" << remoteName << "to" << target.server
                                       << "failed: cannot log in:" << why;
        ShowBox(why, QStringLiteral("Error"));
        CloseHandles();
        return;
    }
    ftpConnection_ = std::move(connected.connection);

    // A folder that cannot be entered ends the upload with no box.
    if (const auto error = ftpConnection_->ChangeFolder(folder)) {
        qCWarning(lcCapture).noquote()
            << "upload of" << remoteName << "to" << target.server
            << "failed: cannot enter the folder" << folder << "-" << error->message;
    } else if (const auto error = ftpConnection_->PutFile(localPath, remoteName)) {
        qCWarning(lcCapture).noquote()
            << "upload of" << remoteName << "to" << target.server << "failed:" << error->message;
        ShowBox(error->message, QStringLiteral(" Send Error"));
    }
    CloseHandles();
}

void FtpUploader::ShowBox(const QString& text, const QString& caption) {
    prompter_.messageBox(owner_, text, caption, dialogs::MessageIcon::Information,
                         dialogs::MessageButtons::Ok);
}

void FtpUploader::CloseHandles() {
    ftpConnection_.reset();
    ftpSession_.reset();
}

} // namespace qb::capture
