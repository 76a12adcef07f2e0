// The action panel's "Image Additions" button: the camera's caption and watermark
// settings go through the dialog and, when confirmed, into effect.
#include "capture/camera.h"
#include "windows/camera_panel.h"
#include "windows/overlay_dialog.h"

namespace qb::windows {

void CameraPanel::OnImageAdditions() {
    // Modal to the main window only: the cameras keep working behind it, and
    // this panel or its live view may be closed before it ends.
    windows::OverlayDialog dialog(GetPrompter(), parentWindow_);
    dialog.SetOverlay(camera_->Settings().overlay);
    const int result = dialog.DoModal();
    if (result != dialogs::IDOK || IsWindowDestroyed())
        return; // cancelled, or the camera was closed meanwhile: nothing to take back
    camera_->ApplyOverlay(dialog.Overlay());
}

} // namespace qb::windows
