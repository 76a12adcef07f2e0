/*
 * Builds the layout of the watermark and caption dialog as plain data: a resource id, a title, a
 * size, a style and an ordered list of controls. Each entry gives an id, a kind, a text and a
 * rectangle, and some add a style such as VScroll or ReadOnly. No widget is created here and no
 * setting is read. The ids tie an entry to the code that handles that control, while labels and
 * group boxes share IDC_STATIC, so that id can't single one out.
 */
#include "windows/overlay_dialog_template.h"

namespace qb::windows {

using namespace dialogs;

// Returns a fresh template by value on each call, so a caller may change its copy without
// affecting later ones. The edits start with empty text because the camera's values belong to
// OverlayDialog, which receives them through SetOverlay.
DialogTemplate ImageAdditionsTemplate() {
    DialogTemplate t;
    t.resourceId = IDD_IMAGEADDITIONS;
    t.caption = QStringLiteral("Watermark and Text");
    // The control rectangles, given as x, y, width and height, have to fit inside this size. The
    // lower group ends at 7 + 458 = 465 across and 96 + 110 = 206 down, leaving margins of 7 and
    // 4; OK and Cancel also end at 414 + 51 = 465.
    t.size = QSize(472, 210);
    t.style = SystemMenu;
    // Template order is tab order; OK comes first so that it takes the focus.
    t.controls = {
        {IDOK, ControlKind::DefPushButton, "OK", QRect(414, 7, 51, 14)},
        {IDCANCEL, ControlKind::PushButton, "Cancel", QRect(414, 25, 51, 14)},

        {IDC_STATIC, ControlKind::GroupBox, "Watermark", QRect(7, 2, 400, 91)},
        {IDC_USEWATERMARK, ControlKind::CheckBox, "Use WaterMark", QRect(15, 16, 72, 10)},
        {IDC_USETRANSPARENT, ControlKind::CheckBox, "Use Transparent ", QRect(15, 30, 72, 10)},
        {IDC_STATIC, ControlKind::GroupBox, "Watermark offset and desired size",
         QRect(92, 15, 178, 39)},
        {IDC_STATIC, ControlKind::Label, "X Offset", QRect(100, 28, 38, 8)},
        {IDC_WATERMARKX, ControlKind::Edit, "", QRect(100, 37, 38, 12)},
        {IDC_STATIC, ControlKind::Label, "Y Offset", QRect(142, 28, 38, 8)},
        {IDC_WATERMARKY, ControlKind::Edit, "", QRect(142, 37, 38, 12)},
        {IDC_STATIC, ControlKind::Label, "Width", QRect(184, 28, 38, 8)},
        {IDC_WATERMARKWIDTH, ControlKind::Edit, "", QRect(184, 37, 38, 12)},
        {IDC_STATIC, ControlKind::Label, "Height", QRect(226, 28, 38, 8)},
        {IDC_WATERMARKHEIGHT, ControlKind::Edit, "", QRect(226, 37, 38, 12)},
        {IDC_SELECTWATERMARK, ControlKind::PushButton, "Select WaterMark", QRect(15, 58, 72, 14)},
        {IDC_WATERMARKPATH, ControlKind::Edit, "", QRect(15, 76, 255, 12)},
        {IDC_HIGHCOLOR, ControlKind::PushButton, "High Transparent Color", QRect(280, 16, 118, 14)},
        {IDC_HIGHRED, ControlKind::Edit, "", QRect(280, 33, 36, 12)},
        {IDC_HIGHGREEN, ControlKind::Edit, "", QRect(321, 33, 36, 12)},
        {IDC_HIGHBLUE, ControlKind::Edit, "", QRect(362, 33, 36, 12)},
        {IDC_LOWCOLOR, ControlKind::PushButton, "Low Transparent Color", QRect(280, 58, 118, 14)},
        {IDC_LOWRED, ControlKind::Edit, "", QRect(280, 76, 36, 12)},
        {IDC_LOWGREEN, ControlKind::Edit, "", QRect(321, 76, 36, 12)},
        {IDC_LOWBLUE, ControlKind::Edit, "", QRect(362, 76, 36, 12)},

        {IDC_STATIC, ControlKind::GroupBox, "Text to be inserted", QRect(7, 96, 458, 110)},
        {IDC_CAPTIONTEXT, ControlKind::MultiLineEdit, "", QRect(15, 110, 374, 32), VScroll},
        {IDC_VERTICALTEXT, ControlKind::CheckBox, "Vertical text", QRect(396, 111, 62, 10)},
        {IDC_CHOOSEFONT, ControlKind::PushButton, "choose font", QRect(15, 146, 64, 14)},
        {IDC_FACENAME, ControlKind::Edit, "", QRect(84, 147, 130, 12), ReadOnly},
        {IDC_SWATCH, ControlKind::Custom, "", QRect(219, 146, 15, 13)},
        {IDC_CUSTOMFONTCOLOR, ControlKind::PushButton, "Custom Font Color",
         QRect(239, 146, 80, 14)},
        {IDC_STATIC, ControlKind::GroupBox, "text offset in pixels", QRect(15, 163, 100, 38)},
        {IDC_STATIC, ControlKind::Label, "X Offset", QRect(23, 176, 40, 8)},
        {IDC_TEXTX, ControlKind::Edit, "", QRect(23, 185, 40, 12)},
        {IDC_STATIC, ControlKind::Label, "Y Offset", QRect(68, 176, 40, 8)},
        {IDC_TEXTY, ControlKind::Edit, "", QRect(68, 185, 40, 12)},
        {IDC_STATIC, ControlKind::GroupBox, "Wrap text in box", QRect(122, 163, 150, 38)},
        {IDC_USEBOX, ControlKind::CheckBox, "Use Box", QRect(130, 186, 44, 10)},
        {IDC_STATIC, ControlKind::Label, "Width", QRect(180, 176, 40, 8)},
        {IDC_BOXWIDTH, ControlKind::Edit, "", QRect(180, 185, 40, 12)},
        {IDC_STATIC, ControlKind::Label, "Depth", QRect(225, 176, 40, 8)},
        {IDC_BOXHEIGHT, ControlKind::Edit, "", QRect(225, 185, 40, 12)},
    };
    // A control added to the list takes its tab position from its place there, not from its
    // rectangle, so put it beside its neighbours on screen.
    return t;
}

} // namespace qb::windows
