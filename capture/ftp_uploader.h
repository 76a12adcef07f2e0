#pragma once
#include <atomic>
#include <thread>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "capture/upload.h"

namespace qb::dialogs {
class Prompter;
}

namespace qb::capture {

// Why an upload failed, in plain words: the step, then the server's or the
// client library's text ("cannot log in - 530 Login incorrect.").
QString UploadFailureText(const UploadOutcome& outcome);

// A camera's uploads: one at a time, each on a thread of its own, so that no
// window waits on the network. What failed is logged and told in a box over the
// camera's live view, at most one such box at a time.
class FtpUploader : public QObject {
    Q_OBJECT
public:
    enum class WhenBusy {
        ShowDuplicateBox, // the user asked: say why nothing happens
        Skip,             // the schedule asked: the next save tries again
    };

    // `passiveServers` (the program's; none: every upload starts active) records
    // the FTP servers that need passive mode.
    FtpUploader(dialogs::Prompter& prompter, QWidget* owner, SessionOpener openSession = {},
                ftp::PassiveServers* passiveServers = nullptr);
    // Ends a running upload at once and waits for its thread.
    ~FtpUploader() override;
    FtpUploader(const FtpUploader&) = delete;
    FtpUploader& operator=(const FtpUploader&) = delete;

    // Starts sending the file. False when nothing was started: no file name or
    // no server (nothing to send), or an upload of this camera still running.
    bool FtpUpload(const UploadJob& job, WhenBusy whenBusy);

    bool busy() const { return running_; }
    bool boxOpen() const { return boxOpen_; }
    // The window the boxes are shown over; a dialog is kept alive while one is open.
    void SetOwner(QWidget* window) { owner_ = window; }
    // The camera as the log lines name it.
    void SetLogName(const QString& name) { logName_ = name; }

Q_SIGNALS:
    void uploadFinished(const qb::capture::UploadOutcome& outcome);

private:
    void OnFinished(const UploadOutcome& outcome);
    void ShowBox(const QString& text, const QString& caption);

    dialogs::Prompter& prompter_;
    QPointer<QWidget> owner_;
    QString logName_ = QStringLiteral("camera");
    SessionOpener openSession_;
    ftp::PassiveServers* passiveServers_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    bool boxOpen_ = false;
};

} // namespace qb::capture
