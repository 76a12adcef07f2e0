#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>

#include "capture/upload.h"

namespace qb::capture {

class UploadThreads;

// Why an upload failed, in plain words: the step, then the server's or the
// client library's text ("cannot log in - 530 Login incorrect.").
QString UploadFailureText(const UploadOutcome& outcome);

// A camera's uploads: one at a time, each on a thread of its own, so that no
// window waits on the network. Each outcome is logged and told by
// uploadFinished; what the user is shown is the windows' affair.
class FtpUploader : public QObject {
    Q_OBJECT
public:
    enum class Start {
        Started,
        NothingToSend, // no file name or no server
        Busy,          // an upload of this camera is still running
    };

    // `passiveServers` (the program's; none: every upload starts active) records
    // the FTP servers that need passive mode. `leftovers` (the program's) takes
    // a thread still running when the uploader goes; without it the uploader
    // waits for the cancelled thread.
    explicit FtpUploader(SessionOpener openSession = {},
                         ftp::PassiveServers* passiveServers = nullptr,
                         UploadThreads* leftovers = nullptr);
    // Cancels a running upload; never waits for it when there are leftovers.
    ~FtpUploader() override;
    FtpUploader(const FtpUploader&) = delete;
    FtpUploader& operator=(const FtpUploader&) = delete;

    // Starts sending the file; says why when nothing was started (logged).
    Start FtpUpload(const UploadJob& job);

    bool Busy() const { return running_; }
    // The camera as the log lines name it.
    void SetLogName(const QString& name) { logName_ = name; }

Q_SIGNALS:
    void uploadFinished(const qb::capture::UploadOutcome& outcome);
    // The job's old uploads were deleted (those the server let go) after it.
    void remoteDeletesFinished(const qb::retention::RemoteDeleteOutcome& outcome);

private:
    // What one upload thread shares with the uploader; the thread holds its own copy.
    struct Run {
        std::atomic<bool> cancel{false};
        std::mutex mutex; // guards ownerGone against the thread's posting
        bool ownerGone = false;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    void OnFinished(const UploadOutcome& outcome,
                    const std::optional<retention::RemoteDeleteOutcome>& deletes);
    void LetGo();

    QString logName_ = QStringLiteral("camera");
    SessionOpener openSession_;
    ftp::PassiveServers* passiveServers_;
    UploadThreads* leftovers_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
    bool running_ = false;
};

} // namespace qb::capture
