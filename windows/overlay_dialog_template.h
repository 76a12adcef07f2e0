/*
 * Numbers the dialog and its controls, so that the layout and the code handling the controls mean
 * the same one, and declares the function that builds the layout.
 */
#pragma once
#include "platform/dialogs/dialog_template.h"

namespace qb::windows {

constexpr int IDD_IMAGEADDITIONS = 134;
constexpr int IDC_CHOOSEFONT = 1010;
constexpr int IDC_FACENAME = 1012;
constexpr int IDC_TEXTX = 1013;
constexpr int IDC_SELECTWATERMARK = 1026;
constexpr int IDC_USEWATERMARK = 1027;
// The watermark's offsets are 1028 and 1029 but its sizes are 1044 and 1045, so test these ids
// singly: a range over all four would also take in the path and colour edits.
constexpr int IDC_WATERMARKX = 1028;
constexpr int IDC_WATERMARKY = 1029;
constexpr int IDC_WATERMARKPATH = 1034;
constexpr int IDC_HIGHRED = 1035;
constexpr int IDC_HIGHGREEN = 1036;
constexpr int IDC_HIGHBLUE = 1037;
constexpr int IDC_LOWRED = 1038;
constexpr int IDC_LOWGREEN = 1039;
constexpr int IDC_LOWBLUE = 1040;
constexpr int IDC_HIGHCOLOR = 1041;
constexpr int IDC_LOWCOLOR = 1042;
constexpr int IDC_USETRANSPARENT = 1043;
constexpr int IDC_WATERMARKWIDTH = 1044;
constexpr int IDC_WATERMARKHEIGHT = 1045;
constexpr int IDC_TEXTY = 1046;
constexpr int IDC_VERTICALTEXT = 1048;
constexpr int IDC_USEBOX = 1049;
constexpr int IDC_BOXWIDTH = 1050;
constexpr int IDC_BOXHEIGHT = 1051;
constexpr int IDC_CUSTOMFONTCOLOR = 1052;
// OverlayDialog::OnPaint draws the caption colour into this control.
constexpr int IDC_SWATCH = 1053;
constexpr int IDC_CAPTIONTEXT = 1054;

// "Watermark and Text": the watermark group above, the caption group below.
dialogs::DialogTemplate ImageAdditionsTemplate();

} // namespace qb::windows
