#pragma once
#include <QString>

namespace qb::registry {

// $XDG_CONFIG_HOME/quillbeam/registry.sqlite, or ~/.config/quillbeam/registry.sqlite
// when the variable is unset, empty or not an absolute path.
QString DefaultRegistryPath();

} // namespace qb::registry
