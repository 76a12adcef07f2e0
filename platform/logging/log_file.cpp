#include "platform/logging/log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/outside_text.h"
#include "platform/core/private_folder.h"

namespace qb::logging {
namespace {

QByteArray Numbered(const QString& name, int number) {
    return QFile::encodeName(number == 0 ? name
                                         : name + QLatin1Char('.') + QString::number(number));
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

LogFile::LogFile(QString path, LogFileLimits limits)
    : path_(std::move(path)), folderPath_(QFile::encodeName(QFileInfo(path_).path())),
      name_(QFileInfo(path_).fileName()), limits_(limits) {}

bool LogFile::Refuse(const QString& why) {
    if (!toldWhyNot_) {
        toldWhyNot_ = true;
        // Not through the log: this is the log.
        std::fprintf(stderr, "quillbeam: the activity log %s cannot be written: %s\n",
                     qPrintable(core::SafeText(path_)), qPrintable(why));
    }
    return false;
}

bool LogFile::Open() {
    if (!core::MakePrivateFolders(QFile::decodeName(folderPath_)))
        return Refuse(QStringLiteral("its folder cannot be made (%1)").arg(ErrorText(errno)));
    // Never through a link, never blocking on something that is not a file.
    core::UniqueFd folder(
        ::open(folderPath_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) {
        const int openError = errno;
        struct stat there {};
        if (::lstat(folderPath_.constData(), &there) == 0 && S_ISLNK(there.st_mode))
            return Refuse(QStringLiteral("its folder is a symbolic link"));
        return Refuse(QStringLiteral("its folder cannot be opened (%1)").arg(ErrorText(openError)));
    }
    core::UniqueFd fd(::openat(folder.Get(), Numbered(name_, 0).constData(),
                               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                               0600));
    const int openError = errno;
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        struct stat there {};
        if (::fstatat(folder.Get(), Numbered(name_, 0).constData(), &there, AT_SYMLINK_NOFOLLOW) ==
            0) {
            if (S_ISLNK(there.st_mode))
                return Refuse(QStringLiteral("it is a symbolic link"));
            if (!S_ISREG(there.st_mode))
                return Refuse(QStringLiteral("it is not a regular file"));
        }
        return Refuse(ErrorText(openError));
    }
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd.Get(), 0600); // a file left readable by others becomes private
    folder_ = std::move(folder);
    file_ = std::move(fd);
    size_ = info.st_size;
    return true;
}

void LogFile::Rotate() {
    file_.Reset();
    for (int number = limits_.olderFiles; number > 0; --number)
        ::renameat(folder_.Get(), Numbered(name_, number - 1).constData(), folder_.Get(),
                   Numbered(name_, number).constData());
    if (limits_.olderFiles <= 0)
        ::unlinkat(folder_.Get(), Numbered(name_, 0).constData(), 0);
}

bool LogFile::Append(const QByteArray& line) {
    if (!file_.Valid() && !Open())
        return false;
    if (size_ > 0 && size_ + line.size() > limits_.fileBytes) {
        Rotate();
        if (!Open())
            return false;
    }
    const ssize_t written = ::write(file_.Get(), line.constData(), size_t(line.size()));
    if (written < 0)
        return false;
    size_ += written;
    if (written != line.size()) {
        file_.Reset(); // a full disk: the next line tries again with a new file
        return false;
    }
    return true;
}

} // namespace qb::logging
