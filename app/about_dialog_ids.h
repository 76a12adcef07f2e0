#pragma once

namespace qb::app {

// The About box (template 100). Control ids are the template's; never renumbered.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_DONATION = 1057;

} // namespace qb::app
