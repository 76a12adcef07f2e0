/*
 * Declares the function that builds the main window's layout, with the numeric ids its controls
 * are entered under.
 */
#pragma once
#include "platform/dialogs/dialog_template.h"

namespace qb::app {

constexpr int IDD_URLDIALOG = 102;
constexpr int IDC_CAMURL = 1000;
constexpr int IDC_OPENCAMURL = 1001;
constexpr int IDC_HISTORY = 1038;
constexpr int IDC_ABOUT = 1059;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDR_MAINFRAME = 133;

dialogs::DialogTemplate UrlDialogTemplate();

} // namespace qb::app
