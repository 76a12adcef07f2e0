/*
 * Appends lines to a size-limited log file and shifts full files to numbered names. Append opens
 * the file on first use, rotates when the next line would not fit, and counts the bytes in size_.
 * An invalid file_ means "open before writing", which is how a failed attempt is retried on the
 * next line.
 */
#include "app/log_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/private_folder.h"

namespace qb::app {
namespace {

// Number 0 is the current file without a suffix; 2 gives "<path>.2".
QByteArray Numbered(const QString& path, int number) {
    return QFile::encodeName(number == 0 ? path
                                         : path + QLatin1Char('.') + QString::number(number));
}

} // namespace

LogFile::LogFile(QString path, LogFileLimits limits) : path_(std::move(path)), limits_(limits) {}

bool LogFile::Open() {
    if (!core::MakePrivateFolders(QFileInfo(path_).path()))
        return false;
    // Never through a link, never blocking on something that is not a file.
    UniqueFd fd(::open(Numbered(path_, 0).constData(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd.get(), 0600); // a file left readable by others becomes private
    file_ = std::move(fd);
    // Starts from what the file already holds, so the limit spans program runs.
    size_ = info.st_size;
    return true;
}

void LogFile::Rotate() {
    file_.reset();
    // Highest number first, so no file is overwritten before it has moved: with three older files,
    // .2 becomes .3, .1 becomes .2 and the current file .1. The former .3 is replaced.
    for (int number = limits_.olderFiles; number > 0; --number)
        std::rename(Numbered(path_, number - 1).constData(), Numbered(path_, number).constData());
    if (limits_.olderFiles <= 0)
        ::unlink(Numbered(path_, 0).constData());
}

bool LogFile::Append(const QByteArray& line) {
    if (!file_.valid() && !Open())
        return false;
    // A line that fills the file exactly still fits; an empty file takes a line of any length, as
    // rotating would not help.
    if (size_ > 0 && size_ + line.size() > limits_.fileBytes) {
        Rotate();
        if (!Open())
            return false;
    }
    const ssize_t written = ::write(file_.get(), line.constData(), size_t(line.size()));
    if (written < 0)
        return false;
    size_ += written;
    if (written != line.size()) {
        file_.reset(); // a full disk: the next line tries again with a new file
        return false;
    }
    return true;
}

} // namespace qb::app
