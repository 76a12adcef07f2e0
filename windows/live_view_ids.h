#pragma once

namespace qb::windows {

// The live view (template 129). Control ids are the template's; never renumbered.
constexpr int IDD_CAMVIEW = 129;
constexpr int IDC_STREAMTEXT = 1008;
constexpr int IDC_MEDIACONTROL = 1039;

} // namespace qb::windows
