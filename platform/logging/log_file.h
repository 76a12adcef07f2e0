#pragma once
#include <QByteArray>
#include <QString>

#include "platform/core/unique_fd.h"

namespace qb::logging {

// How large the activity log may grow: the current file and a few older ones,
// each of at most `fileBytes` (a line that alone is larger starts a file of its own).
struct LogFileLimits {
    qint64 fileBytes = 1024 * 1024;
    int olderFiles = 3; // <path>.1 (newest) to <path>.3
};

// Appends whole lines to a private file (0600, its folder made 0700), moving it
// to <path>.1 and older ones one number up when the next line would overflow
// it. Neither the file nor its folder is taken through a link, and only a
// regular file is written. A line that cannot be written is dropped; the file
// is opened again for the next line. The first time it cannot be opened, one
// line on standard error says why.
class LogFile {
public:
    LogFile(QString path, LogFileLimits limits);

    // False when the line was dropped.
    bool Append(const QByteArray& line);
    const QString& Path() const { return path_; }

private:
    bool Open();
    // Why the file cannot be opened, told once; false.
    bool Refuse(const QString& why);
    void Rotate();

    QString path_;
    QByteArray folderPath_;
    QString name_;
    LogFileLimits limits_;
    core::UniqueFd folder_; // the renames of a rotation happen in this folder, wherever it is moved
    core::UniqueFd file_;
    qint64 size_ = 0;
    bool toldWhyNot_ = false;
};

} // namespace qb::logging
