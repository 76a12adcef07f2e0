#include "app/history_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_log.h"
#include "platform/core/unique_fd.h"

namespace qb::app {
namespace {

constexpr int kDirectoryBuffer = 255; // bytes, terminator included
constexpr qsizetype kPieceBytes = 298;

} // namespace

QString FormHistoryPath(const QByteArray& currentDirectory) {
    if (currentDirectory.isEmpty() || currentDirectory.size() + 1 > kDirectoryBuffer)
        return {};
    // The separator is always added, so the root gives two in a row.
    return QString::fromLocal8Bit(currentDirectory + "/urls_used.cam");
}

QString FormHistoryPathFromCurrentDirectory() {
    char buffer[kDirectoryBuffer];
    if (!::getcwd(buffer, sizeof buffer))
        return {};
    return FormHistoryPath(QByteArray(buffer));
}

QList<QByteArray> HistoryEntries(QByteArrayView bytes, qsizetype limit, qsizetype* consumed) {
    // The C library's line reading into 300 bytes: a piece ends after its line
    // feed or after 298 bytes, whichever comes first.
    QList<QByteArray> entries;
    qsizetype at = 0;
    while (at < bytes.size() && entries.size() < limit) {
        const QByteArrayView piece = bytes.sliced(at, std::min(kPieceBytes, bytes.size() - at));
        const qsizetype lineFeed = piece.indexOf('\n');
        const qsizetype length = lineFeed < 0 ? piece.size() : lineFeed + 1;
        qsizetype kept = 0;
        while (kept < length && static_cast<signed char>(piece[kept]) >= 33)
            ++kept;
        entries.append(piece.first(kept).toByteArray());
        at += length;
    }
    if (consumed)
        *consumed = at;
    return entries;
}

QList<QByteArray> ReadHistoryFile(const QString& path) {
    if (path.isEmpty())
        return {};
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {}; // no history yet
    const core::UniqueFd file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {};
    // A FIFO would block or never end, a device (/dev/zero) would never end.
    if (!S_ISREG(info.st_mode)) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("history file %1 is not a regular file; it is not read").arg(path);
        return {};
    }
    QByteArray bytes(kMaxHistoryBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            qCWarning(lcApp).noquote() << QStringLiteral("history file %1 could not be read to the "
                                                         "end (%2); what was read is kept")
                                              .arg(path, QString::fromLocal8Bit(strerror(errno)));
        }
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    const bool tooLong = bytes.size() > kMaxHistoryBytes;
    if (tooLong) {
        // Whole lines only: no address is read cut short.
        bytes.truncate(kMaxHistoryBytes);
        if (const qsizetype lastLineFeed = bytes.lastIndexOf('\n'); lastLineFeed >= 0)
            bytes.truncate(lastLineFeed + 1);
    }
    qsizetype consumed = 0;
    QList<QByteArray> entries = HistoryEntries(bytes, kMaxHistoryEntries, &consumed);
    if (tooLong || consumed < bytes.size()) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("history file %1 holds more than %2 MiB or %3 entries: only its "
                              "first %4 bytes (%5 entries) are read, and the history written at "
                              "the end holds only those")
                   .arg(path)
                   .arg(kMaxHistoryBytes >> 20)
                   .arg(kMaxHistoryEntries)
                   .arg(consumed)
                   .arg(entries.size());
    }
    return entries;
}

void WriteHistoryFile(const QString& path, const QList<QByteArray>& entries) {
    if (path.isEmpty())
        return;
    // The file is replaced through a link, in the link target's folder: only
    // a regular file may be replaced (never /dev/zero or a FIFO), and a link
    // that leads nowhere makes nothing where it points.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    const bool missing = ::lstat(encoded.constData(), &info) != 0 && errno == ENOENT;
    if (!missing && (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode))) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("history file %1 is not a regular file; the history is not written")
                   .arg(path);
        return;
    }
    // Written beside the old file and renamed into place, so a crash or a full
    // disk never leaves a half-written history. Where the folder is read-only but
    // the file writable, it is written in place: the run's history is kept.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QByteArray& entry : entries) {
        file.write(entry);
        file.write("\n", 1);
    }
    file.commit();
}

} // namespace qb::app
