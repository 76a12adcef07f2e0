// The action panel's "Image Additions" button: the camera's caption and watermark
// settings go through the dialog and, when confirmed, on to the live view.
#include <QPointer>

#include "windows/camera_panel.h"
#include "windows/live_view_window.h"
#include "windows/overlay_dialog.h"

namespace qb::windows {

namespace {

// The fields the exchange moves, in the order of the copy into the live view.
template <class From, class To> void CopyOverlayFields(const From& from, To& to) {
    to.useTransparent = from.useTransparent;
    to.useWatermark = from.useWatermark;
    to.watermarkPath = from.watermarkPath;
    to.verticalText = from.verticalText;
    to.useBox = from.useBox;
    to.watermarkX = from.watermarkX;
    to.watermarkY = from.watermarkY;
    to.watermarkWidth = from.watermarkWidth;
    to.watermarkHeight = from.watermarkHeight;
    to.boxWidth = from.boxWidth;
    to.boxHeight = from.boxHeight;
    to.textX = from.textX;
    to.textY = from.textY;
    to.highRed = from.highRed;
    to.highGreen = from.highGreen;
    to.highBlue = from.highBlue;
    to.lowRed = from.lowRed;
    to.lowGreen = from.lowGreen;
    to.lowBlue = from.lowBlue;
    to.captionFont = from.captionFont;
    to.captionColor = from.captionColor;
    to.captionText = from.captionText;
}

} // namespace

void CameraPanel::OnImageAdditions() {
    // Modal to the main window only: the cameras keep working behind it, and
    // this panel or its live view may be closed before it ends.
    windows::OverlayDialog dialog(prompter(), parentWindow);
    CopyOverlayFields(settings, dialog);
    const int result = dialog.DoModal();
    if (result != dialogs::IDOK || IsWindowDestroyed())
        return; // cancelled, or the camera was closed meanwhile: nothing to take back
    CopyOverlayFields(dialog, settings);
    if (liveView) {
        CopyOverlayFields(settings, liveView->overlay);
        liveView->overlay.captionText = settings.captionText.left(settings::kMaxCaptionChars);
    }
}

} // namespace qb::windows
