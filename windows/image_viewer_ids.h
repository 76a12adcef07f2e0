#pragma once

namespace qb::windows {

// The saved-image viewer (template 132). Control ids are the template's; never renumbered.
constexpr int IDD_IMAGEVIEW = 132;

} // namespace qb::windows
