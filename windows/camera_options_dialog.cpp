/*
 * Lays out the Camera Options dialog from a fixed template and moves the retention settings
 * between its controls and values_. DoDataExchange serves both directions: filling the controls
 * first brings stored values into the range the edits accept, and saving checks what was typed
 * against the same limits. The control ids tie the template to the exchange, so a field needs its
 * entry in both.
 */
#include "windows/camera_options_dialog.h"

#include <algorithm>

#include "platform/dialogs/data_exchange.h"

namespace qb::windows {

using namespace dialogs;

namespace {

DialogTemplate CameraOptionsTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_CAMERAOPTIONS;
    t.caption = QStringLiteral("Camera Options");
    t.size = QSize(240, 176);
    t.style = SystemMenu;
    // Each label sits 2 units below the top of its edit, so the texts line up. The groups and
    // buttons are stacked down to 171 of the 176 units of height, so a new row means moving what
    // lies below it and raising the size above.
    t.controls = {
        {IDC_STATIC, ControlKind::GroupBox, "Images on this computer", QRect(7, 7, 226, 62)},
        {IDC_STATIC, ControlKind::Label, "Keep images at most", QRect(15, 22, 100, 8)},
        {IDC_KEEPDAYS, ControlKind::Edit, "", QRect(118, 20, 40, 12), TabStop},
        {IDC_STATIC, ControlKind::Label, "days (0: no limit)", QRect(163, 22, 66, 8)},
        {IDC_STATIC, ControlKind::Label, "and at most", QRect(15, 38, 100, 8)},
        {IDC_KEEPMEGABYTES, ControlKind::Edit, "", QRect(118, 36, 40, 12), TabStop},
        {IDC_STATIC, ControlKind::Label, "MB (0: no limit)", QRect(163, 38, 66, 8)},
        {IDC_STATIC, ControlKind::Label,
         "Only images this camera saved are deleted, the oldest first.", QRect(15, 54, 214, 8)},
        {IDC_STATIC, ControlKind::GroupBox, "Images on the FTP server", QRect(7, 74, 226, 30)},
        {IDC_STATIC, ControlKind::Label, "Delete uploaded images after", QRect(15, 88, 100, 8)},
        {IDC_KEEPREMOTEDAYS, ControlKind::Edit, "", QRect(118, 86, 40, 12), TabStop},
        {IDC_STATIC, ControlKind::Label, "days (0: never)", QRect(163, 88, 66, 8)},
        {IDC_STATIC, ControlKind::GroupBox, "Time-lapse", QRect(7, 109, 226, 42)},
        {IDC_TIMELAPSE, ControlKind::CheckBox, "Make a film of each day's images after midnight",
         QRect(15, 121, 214, 10), TabStop},
        {IDC_STATIC, ControlKind::Label, "Frames per second", QRect(15, 136, 100, 8)},
        {IDC_TIMELAPSEFPS, ControlKind::Edit, "", QRect(118, 134, 40, 12), TabStop},
        {IDOK, ControlKind::DefPushButton, "OK", QRect(129, 157, 50, 14)},
        {IDCANCEL, ControlKind::PushButton, "Cancel", QRect(183, 157, 50, 14)},
    };
    return t;
}

} // namespace

CameraOptionsDialog::CameraOptionsDialog(Prompter& prompter,
                                         const settings::RetentionSettings& values, QWidget* parent)
    : Dialog(CameraOptionsTemplate(), prompter, parent), values_(values) {}

CameraOptionsDialog::~CameraOptionsDialog() = default;

void CameraOptionsDialog::DoDataExchange(DataExchange& dx) {
    // A stored value out of range is shown as its meaning: what the camera does with it.
    if (!dx.Saving()) {
        // A stored -5 is shown as 0, which the labels explain as no limit or never. This runs only
        // while filling, so a negative number typed by the user meets the range check instead of
        // being changed silently.
        values_.keepDays = std::max(values_.keepDays, 0);
        values_.keepMegabytes = std::max(values_.keepMegabytes, 0);
        values_.keepRemoteDays = std::max(values_.keepRemoteDays, 0);
        values_.timeLapseFps = values_.FilmFps();
    }
    // Zero is allowed for the three limits because it switches them off.
    dx.IntInRange(IDC_KEEPDAYS, values_.keepDays, 0, kMaxDays);
    dx.IntInRange(IDC_KEEPMEGABYTES, values_.keepMegabytes, 0, kMaxMegabytes);
    dx.IntInRange(IDC_KEEPREMOTEDAYS, values_.keepRemoteDays, 0, kMaxDays);
    dx.Check(IDC_TIMELAPSE, values_.timeLapse);
    // A film needs at least one frame a second, so this range starts at 1, and it applies even
    // when the time-lapse box is not ticked.
    dx.IntInRange(IDC_TIMELAPSEFPS, values_.timeLapseFps, 1,
                  settings::RetentionSettings::kMaxTimeLapseFps);
}

} // namespace qb::windows
