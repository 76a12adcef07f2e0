#pragma once

namespace qb::app {

// The Donation dialog (template 136). Control ids are the template's; never renumbered.
constexpr int IDD_DONATE = 136;

} // namespace qb::app
