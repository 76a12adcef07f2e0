#pragma once
#include <QString>

namespace qb::core {

// Makes each missing folder of the path, private to the user (0700). True when
// the path then names a folder.
bool MakePrivateFolders(const QString& folder);

// $XDG_STATE_HOME/quillbeam (a relative or empty one counts as unset:
// ~/.local/state/quillbeam), where the program keeps what it learns as it runs.
QString StateFolder();
// $XDG_CONFIG_HOME/quillbeam (by the same rule: ~/.config/quillbeam), where
// the settings and the service's secrets file are kept.
QString ConfigFolder();

} // namespace qb::core
