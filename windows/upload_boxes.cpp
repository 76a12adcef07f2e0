#include "windows/upload_boxes.h"

#include "capture/camera.h"
#include "capture/capture_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/prompter.h"

namespace qb::windows {

UploadBoxes::UploadBoxes(dialogs::Prompter& prompter, dialogs::Dialog& owner,
                         const capture::Camera& camera)
    : prompter_(prompter), owner_(&owner), camera_(camera) {}

void UploadBoxes::Tell(const capture::UploadOutcome& outcome) {
    using Result = capture::UploadOutcome::Result;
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
        if (failureBox_)
            failureBox_->Close(); // it has gone away
        return;
    case Result::FolderFailed: // no box for a folder that cannot be entered
        return;
    }
    if (boxOpen_) {
        qCInfo(capture::lcCapture).noquote()
            << QStringLiteral("camera ") + camera_.Name() +
                   QStringLiteral(": no box for this failure: the upload box is still open");
        return;
    }
    boxOpen_ = true;
    // It comes from the background: whatever the user is typing keeps the keyboard.
    dialogs::BoxCloser closer;
    failureBox_ = &closer;
    Show(outcome.message, caption, dialogs::BoxOptions{true, &closer});
    failureBox_ = nullptr;
    boxOpen_ = false;
}

void UploadBoxes::TellStillRunning() {
    Show(QStringLiteral("Previus connection running"), QStringLiteral(" Duplicate"), {});
}

void UploadBoxes::Show(const QString& text, const QString& caption,
                       const dialogs::BoxOptions& options) {
    if (!owner_ || owner_->IsWindowDestroyed())
        return;
    // The box's event loop lets the user close the owner meanwhile.
    dialogs::Dialog::HandlerScope keepOwner(*owner_);
    prompter_.MessageBox(owner_, text, caption, dialogs::MessageIcon::Information,
                         dialogs::MessageButtons::Ok, options);
}

} // namespace qb::windows
