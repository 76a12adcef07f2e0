#pragma once

namespace qb::windows {

// "Camera Options" (template 140): how long a camera keeps its images, and its
// daily film. Control ids are the template's; never renumbered.
constexpr int IDD_CAMERAOPTIONS = 140;
constexpr int IDC_KEEPDAYS = 1101;
constexpr int IDC_KEEPMEGABYTES = 1102;
constexpr int IDC_KEEPREMOTEDAYS = 1103;
constexpr int IDC_TIMELAPSE = 1104;
constexpr int IDC_TIMELAPSEFPS = 1105;

} // namespace qb::windows
