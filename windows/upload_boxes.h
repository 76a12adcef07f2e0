#pragma once
#include <QPointer>
#include <QString>

#include "capture/upload.h"

namespace qb::capture {
class Camera;
}
#include "platform/dialogs/prompter.h"

namespace qb::dialogs {
class Dialog;
} // namespace qb::dialogs

namespace qb::windows {

// The boxes that tell a camera's upload failures, over its live view, which
// is kept alive while one is open. One box at a time: failures that come
// while one is open are in the log only.
class UploadBoxes {
public:
    UploadBoxes(dialogs::Prompter& prompter, dialogs::Dialog& owner, const capture::Camera& camera);

    // The box for how the upload ended: none for one that worked or whose
    // folder could not be entered. An upload that worked ends a failure's box
    // still open (the log keeps what it said).
    void Tell(const capture::UploadOutcome& outcome);
    // "FTP Last Saved Image" while the previous upload still runs.
    void TellStillRunning();
    bool BoxOpen() const { return boxOpen_; }

private:
    void Show(const QString& text, const QString& caption, const dialogs::BoxOptions& options);

    dialogs::Prompter& prompter_;
    QPointer<dialogs::Dialog> owner_;
    const capture::Camera& camera_;
    bool boxOpen_ = false;
    dialogs::BoxCloser* failureBox_ = nullptr; // the open failure box's, while one is open
};

} // namespace qb::windows
