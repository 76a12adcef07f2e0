#include "platform/registry/damaged_file.h"

#include <cstdio>

#include <QFile>
#include <sys/stat.h>

namespace qb::registry {
namespace {

bool Exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool Rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

std::optional<FileIdentity> IdentifyFile(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino)};
}

bool IsSymbolicLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<QString> MoveAsideDamaged(const QString& path, const QDateTime& when) {
    const QString stem =
        path + QStringLiteral(".corrupt-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = stem;
    for (int n = 2; Exists(target) || Exists(target + QStringLiteral("-wal")); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    // The entry itself moves: a link is renamed, never what it points at.
    if (!Rename(path, target))
        return std::nullopt;
    // The journal files belong to the damaged file; left behind they would be
    // replayed into the new database.
    for (const auto* suffix : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(suffix);
        if (Exists(from) && !Rename(from, target + QLatin1String(suffix)))
            QFile::remove(from);
    }
    return target;
}

} // namespace qb::registry
