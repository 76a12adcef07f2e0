// The action panel's system menu entry "Camera Options...": the camera's
// retention and time-lapse settings go through their dialog and, when
// confirmed, into the record, which is stored at once.
#include <QAction>

#include "capture/camera.h"
#include "windows/camera_options_dialog.h"
#include "windows/camera_panel.h"
#include "windows/settings_boxes.h"

namespace qb::windows {

void CameraPanel::AddCameraOptionsEntry() {
    // The system menu's entries live in the window's context menu here, as
    // the main window's "About" does.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* options = new QAction(QStringLiteral("Camera &Options..."), this);
    connect(options, &QAction::triggered, this, [this] {
        HandlerScope scope(*this); // the dialog runs a nested loop
        if (!IsWindowDestroyed())
            OnCameraOptions();
    });
    addAction(separator);
    addAction(options);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CameraPanel::OnCameraOptions() {
    // Modal to the main window only, as "Image Additions" is: the cameras keep
    // working behind it, and this panel may be closed before it ends.
    CameraOptionsDialog dialog(GetPrompter(), camera_->Settings().retention, parentWindow_);
    if (dialog.DoModal() != dialogs::IDOK || IsWindowDestroyed())
        return;
    if (camera_->Settings().retention == dialog.Values())
        return;
    settings::CameraSettings record = camera_->Settings();
    record.retention = dialog.Values();
    camera_->TakeEdits(record);
    TellSettingsNotStored(GetPrompter(), camera_->StoreSettings());
}

} // namespace qb::windows
