#include "platform/daemon/instance_lock.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/private_folder.h"

namespace qb::daemon {
namespace {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The process id the holder wrote, or empty.
QString HolderOf(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return {};
    bool number = false;
    const qint64 pid = QByteArray(buffer, n).trimmed().toLongLong(&number);
    return number && pid > 0 ? QString::number(pid) : QString();
}

} // namespace

std::optional<InstanceLock> InstanceLock::Acquire(const QString& path, QString& refusal) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!core::MakePrivateFolders(folder)) {
        refusal = QStringLiteral("the folder %1 of the lock cannot be made: %2")
                      .arg(folder, ErrorText(errno));
        return std::nullopt;
    }
    core::UniqueFd fd(::open(QFile::encodeName(path).constData(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        refusal =
            errno == ELOOP
                ? QStringLiteral("the lock %1 is a symbolic link, which is never followed")
                      .arg(path)
                : QStringLiteral("the lock %1 cannot be opened: %2").arg(path, ErrorText(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        refusal = QStringLiteral("the lock %1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            const QString holder = HolderOf(fd.Get());
            refusal =
                QStringLiteral("another copy%1 already runs on these settings (it holds %2)")
                    .arg(holder.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(holder),
                         path);
        } else {
            refusal = QStringLiteral("the lock %1 cannot be taken: %2").arg(path, ErrorText(errno));
        }
        return std::nullopt;
    }
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd.Get(), 0600);
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // A failed write leaves the lock held all the same; only a refused copy's
    // message then lacks the process id.
    [[maybe_unused]] const bool written =
        ::ftruncate(fd.Get(), 0) == 0 &&
        ::pwrite(fd.Get(), pid.constData(), size_t(pid.size()), 0) == pid.size();
    return InstanceLock(path, std::move(fd));
}

} // namespace qb::daemon
