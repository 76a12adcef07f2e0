#pragma once
#include <QByteArray>
#include <QString>

#include "app/unique_fd.h"

namespace qb::app {

// How large the activity log may grow: the current file and a few older ones,
// each of at most `fileBytes` (a line that alone is larger starts a file of its own).
struct LogFileLimits {
    qint64 fileBytes = 1024 * 1024;
    int olderFiles = 3; // <path>.1 (newest) to <path>.3
};

// Appends whole lines to a private file (0600, its folder made 0700), moving it
// to <path>.1 and older ones one number up when the next line would overflow
// it. A line that cannot be written is dropped; the file is opened again for
// the next line.
class LogFile {
public:
    LogFile(QString path, LogFileLimits limits);

    // False when the line was dropped.
    bool Append(const QByteArray& line);
    const QString& Path() const { return path_; }

private:
    bool Open();
    void Rotate();

    QString path_;
    LogFileLimits limits_;
    UniqueFd file_;
    qint64 size_ = 0;
};

} // namespace qb::app
