/*
 * Builds the path as text without touching the disk; a base of "/cfg/" gives
 * "/cfg/quillbeam/registry.sqlite", the doubled slash folded by cleanPath.
 */
#include "platform/registry/registry_path.h"

#include <QDir>

namespace qb::registry {

QString DefaultRegistryPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/quillbeam/registry.sqlite"));
}

} // namespace qb::registry
