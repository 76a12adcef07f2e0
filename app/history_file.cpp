#include "app/history_file.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

namespace qb::app {
namespace {

constexpr int kDirectoryBuffer = 255; // bytes, terminator included
constexpr int kPieceBytes = 298;
constexpr int kReadBuffer = 300;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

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

QList<QByteArray> ReadHistoryFile(const QString& path) {
    QList<QByteArray> entries;
    if (path.isEmpty())
        return entries;
    UniqueFile file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return entries;
    char buffer[kReadBuffer] = {};
    while (std::fgets(buffer, kPieceBytes + 1, file.get())) {
        int length = 0;
        while (length < kPieceBytes && static_cast<signed char>(buffer[length]) >= 33)
            ++length;
        entries.append(QByteArray(buffer, length));
    }
    return entries;
}

void WriteHistoryFile(const QString& path, const QList<QByteArray>& entries) {
    if (path.isEmpty())
        return;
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
