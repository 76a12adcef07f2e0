/*
 * Builds the main window's layout as plain data: title, size, style bits and one entry per control
 * with its id, kind, text and rectangle. Each call fills and returns a new template, so callers
 * share no state.
 */
#include "app/main_window_template.h"

namespace qb::app {

using namespace dialogs;

DialogTemplate UrlDialogTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_URLDIALOG;
    t.caption = QStringLiteral("Quillbeam");
    t.size = QSize(413, 115);
    t.style = SystemMenu | MinimizeBox | MaximizeBox;
    // Three labels share IDC_STATIC, so that id cannot pick out one of them.
    t.controls = {
        {IDOK, ControlKind::DefPushButton, "Exit", QRect(342, 6, 65, 16)},
        {IDC_CAMURL, ControlKind::Edit, "", QRect(6, 6, 263, 14)},
        {IDC_OPENCAMURL, ControlKind::PushButton, "Open Cam URL", QRect(6, 24, 78, 14)},
        {IDC_STATIC, ControlKind::Label, "CAM URL", QRect(276, 6, 46, 8)},
        {IDC_HISTORY, ControlKind::DropDownCombo, "", QRect(7, 49, 264, 47), Sorted},
        {IDC_STATIC, ControlKind::Label, "Previus URLs", QRect(276, 48, 60, 8)},
        {IDC_STATIC, ControlKind::Label,
         QStringLiteral("Example URL '%1'").arg(QStringLiteral(QB_EXAMPLE_CAMERA_ADDRESS)),
         QRect(96, 24, 126, 8)},
        {IDC_ABOUT, ControlKind::PushButton, "About", QRect(342, 26, 65, 16)},
    };
    return t;
}

} // namespace qb::app
