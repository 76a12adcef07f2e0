#pragma once

namespace qb::app {

// The main window (template 102). Control ids are the template's; never renumbered.
constexpr int IDD_URLDIALOG = 102;
constexpr int IDC_CAMURL = 1000;
constexpr int IDC_OPENCAMURL = 1001;
constexpr int IDC_HISTORY = 1038;
constexpr int IDC_ABOUT = 1059;
constexpr int IDS_ABOUTBOX = 101;

} // namespace qb::app
