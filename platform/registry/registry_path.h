#pragma once
#include <QString>

namespace qb::registry {

// $XDG_CONFIG_HOME/quillbeam/registry.sqlite, or ~/.config/quillbeam/registry.sqlite
// when the variable is unset, empty or not an absolute path.
QString DefaultRegistryPath();

// $XDG_STATE_HOME/quillbeam, or ~/.local/state/quillbeam likewise: where the
// program keeps what is not settings (its log, settings it could not save).
QString DefaultStateFolder();

} // namespace qb::registry
