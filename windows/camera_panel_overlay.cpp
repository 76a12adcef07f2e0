// The action panel's "Image Additions" button: the camera's caption and watermark
// settings go through the dialog and, when confirmed, on to the live view.
#include <QPointer>

#include "windows/camera_panel.h"
#include "windows/live_view_window.h"
#include "windows/overlay_dialog.h"

namespace qb::windows {

void CameraPanel::OnImageAdditions() {
    // Modal to the main window only: the cameras keep working behind it, and
    // this panel or its live view may be closed before it ends.
    windows::OverlayDialog dialog(prompter(), parentWindow);
    dialog.SetOverlay(settings.overlay);
    const int result = dialog.DoModal();
    if (result != dialogs::IDOK || IsWindowDestroyed())
        return; // cancelled, or the camera was closed meanwhile: nothing to take back
    settings.overlay = dialog.Overlay();
    if (liveView) {
        liveView->overlay = settings.overlay;
        liveView->overlay.captionText =
            settings.overlay.captionText.left(settings::kMaxCaptionChars);
    }
}

} // namespace qb::windows
