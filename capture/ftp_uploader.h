#pragma once
#include <functional>
#include <memory>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/dialogs/prompter.h"
#include "platform/ftp/connection.h"
#include "platform/ftp/session.h"
#include "platform/ftp/target.h"

class QWidget;

namespace qb::capture {

// A camera's upload of one saved file: its own session and connection for each
// call, failures told in message boxes over the camera's live view.
class FtpUploader {
public:
    // Makes the session of one upload; the client library's by default.
    using SessionOpener = std::function<std::unique_ptr<ftp::Session>(const QString& agentName)>;

    FtpUploader(dialogs::Prompter& prompter, QWidget* owner, SessionOpener openSession = {});
    FtpUploader(const FtpUploader&) = delete;
    FtpUploader& operator=(const FtpUploader&) = delete;

    // Connects to the target's server on port 21, enters its folder ("./" when
    // empty) and stores the file there under remoteName. Returns with nothing open.
    void FtpUpload(const QString& localPath, const QString& remoteName, const ftp::Target& target);

    // The window the boxes are shown over; none: no owner.
    void SetOwner(QWidget* window) { owner = window; }

    // An earlier call is still open (showing its box): another call is refused.
    bool busy() const { return ftpSession || ftpConnection; }
    bool hasSession() const { return ftpSession != nullptr; }
    bool hasConnection() const { return ftpConnection != nullptr; }

private:
    void ShowBox(const QString& text, const QString& caption);
    void CloseHandles();

    dialogs::Prompter& prompter;
    QPointer<QWidget> owner;
    SessionOpener openSession;
    std::unique_ptr<ftp::Session> ftpSession;
    std::unique_ptr<ftp::Connection> ftpConnection;
};

} // namespace qb::capture
