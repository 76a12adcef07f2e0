#pragma once
#include <QString>

namespace qb::core {

// $XDG_CONFIG_HOME/quillbeam, or ~/.config/quillbeam when the variable is
// unset, empty or not an absolute path.
QString ConfigFolder();
// $XDG_STATE_HOME/quillbeam, or ~/.local/state/quillbeam, by the same rule.
QString StateFolder();

// Makes each missing folder of the path, private to the user (0700). True
// when the path names a folder afterwards.
bool MakePrivateFolders(const QString& folder);

// "0644": the permission bits of a mode as chmod takes them.
QString ModeText(unsigned mode);

} // namespace qb::core
