#pragma once
#include <optional>

#include <QDateTime>
#include <QString>

namespace qb::registry {

// Which file a path names, so that a damaged database is only moved aside if
// the path still names the file that was found damaged (another program may
// have replaced it meanwhile).
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The entry at the path itself: a symbolic link is not followed.
std::optional<FileIdentity> IdentifyFile(const QString& path);

// The path names a symbolic link (dangling or not).
bool IsSymbolicLink(const QString& path);

// Renames path (a symbolic link itself, not its target), path-wal and path-shm to
// "<path>.corrupt-YYYYMMDD-hhmmss" (plus "-wal"/"-shm"), adding "-2", "-3" ... when that name is
// taken. Returns the new name of the main file, or nothing when it could not be moved.
std::optional<QString> MoveAsideDamaged(const QString& path, const QDateTime& when);

} // namespace qb::registry
