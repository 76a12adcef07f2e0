/*
 * Asks the system, without opening or changing anything, what could stop a write to a path, and
 * returns the first cause found as a phrase for use within a longer message.
 */
#include "platform/registry/write_trouble.h"

#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qb::registry {
namespace {

// Less than this is full for a database: a write needs a few pages and its journal.
constexpr unsigned long long kLeastFreeBytes = 64 * 1024;

} // namespace

QString WhyNotWritable(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(folderName.constData(), &disk) != 0)
        return QStringLiteral("its folder %1 cannot be reached").arg(folder);
    // Tested before the folder, since access for writing also fails on a read-only disk and would
    // put the blame on the folder.
    if (disk.f_flag & ST_RDONLY)
        return QStringLiteral("the disk of %1 is read only").arg(folder);
    if (::access(folderName.constData(), W_OK) != 0)
        return QStringLiteral("its folder %1 is read only").arg(folder);
    if (file.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("the file is read only");
    // With 4096-byte units, 15 free ones give 61440 and count as full; 16 give 65536 and pass.
    if (static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kLeastFreeBytes)
        return QStringLiteral("the disk is full");
    return {};
}

} // namespace qb::registry
