#include "capture/ftp_uploader.h"

namespace qb::capture {
namespace {

const QString kAgentName = QStringLiteral("_TarnwickOstra");
constexpr int kFtpPort = 21;

} // namespace

FtpUploader::FtpUploader(dialogs::Prompter& prompter, QWidget* owner, SessionOpener openSession)
    : prompter(prompter), owner(owner), openSession(std::move(openSession)) {
    if (!this->openSession) {
        this->openSession = [](const QString& agentName) { return ftp::Session::Open(agentName); };
    }
}

void FtpUploader::FtpUpload(const QString& localPath, const QString& remoteName,
                            const ftp::Target& target) {
    if (remoteName.isEmpty() || target.server.isEmpty())
        return;
    // A box of an earlier call is open and its event loop brought us here. An
    // open session counts too, so that no handle is replaced while still in use.
    if (busy()) {
        ShowBox(QStringLiteral("Previus connection running"), QStringLiteral(" Duplicate"));
        return;
    }
    const QString folder = target.folder.isEmpty() ? QStringLiteral("./") : target.folder;

    ftpSession = openSession(kAgentName);
    if (!ftpSession) {
        ShowBox(kAgentName, QStringLiteral("InternetOpen"));
        return;
    }

    ftp::Connected connected = ftp::Connection::Open(
        *ftpSession, ftp::Login{target.server, kFtpPort, target.user, target.password});
    if (!connected.connection) {
        ShowBox(connected.error ? connected.error->message : QString(), QStringLiteral("Error"));
        CloseHandles();
        return;
    }
    ftpConnection = std::move(connected.connection);

    // A folder that cannot be entered ends the upload without a word.
    if (!ftpConnection->ChangeFolder(folder)) {
        if (const auto error = ftpConnection->PutFile(localPath, remoteName))
            ShowBox(error->message, QStringLiteral(" Send Error"));
    }
    CloseHandles();
}

void FtpUploader::ShowBox(const QString& text, const QString& caption) {
    prompter.messageBox(owner, text, caption, dialogs::MessageIcon::Information,
                        dialogs::MessageButtons::Ok);
}

void FtpUploader::CloseHandles() {
    ftpConnection.reset();
    ftpSession.reset();
}

} // namespace qb::capture
