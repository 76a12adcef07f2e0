#include "platform/registry/damaged_file.h"

#include <QFile>
#include <sys/stat.h>

namespace qb::registry {

std::optional<FileIdentity> IdentifyFile(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino)};
}

std::optional<QString> MoveAsideDamaged(const QString& path, const QDateTime& when) {
    const QString stem =
        path + QStringLiteral(".corrupt-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = stem;
    for (int n = 2; QFile::exists(target) || QFile::exists(target + QStringLiteral("-wal")); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return std::nullopt;
    // The journal files belong to the damaged file; left behind they would be
    // replayed into the new database.
    for (const auto* suffix : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(suffix);
        if (QFile::exists(from) && !QFile::rename(from, target + QLatin1String(suffix)))
            QFile::remove(from);
    }
    return target;
}

} // namespace qb::registry
