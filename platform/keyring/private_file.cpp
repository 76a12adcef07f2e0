/*
 * Reads small files of secrets after checking them, and replaces the secrets file in one step. The
 * three read functions share ReadFile(), which opens the path once and makes its checks on that
 * descriptor, so the file examined is the one read. They differ in size limit and in how strict
 * the check of owner and mode is. WriteSecretsFile() fills and flushes a temporary file beside the
 * target before renaming it over the path, an order that keeps the previous contents until the new
 * ones are complete. Failures come back as sentences built from errno, which therefore must be
 * used or saved before another call changes it.
 */
#include "platform/keyring/private_file.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/private_folder.h"
#include "platform/core/unique_fd.h"

namespace qb::keyring {
namespace {

using core::UniqueFd;
using Outcome = PrivateFileRead::Outcome;

// Limits are inclusive: 1048576 bytes pass, one more is refused.
constexpr qint64 kMaxSecretsFileBytes = 1024 * 1024;
constexpr qint64 kMaxCredentialBytes = 64 * 1024;

// "0644": the permission bits as chmod takes them.
QString ModeText(unsigned mode) {
    // The mask drops the file type: a regular file's 0100644 becomes 0644, padded to four octal
    // digits.
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

PrivateFileRead Answer(Outcome outcome, QString why) {
    PrivateFileRead read;
    read.outcome = outcome;
    read.why = std::move(why);
    return read;
}

// Reads to the end of the file and returns false with errno set. The limit is checked again here
// because the file may grow after its size was taken.
bool ReadAll(int fd, qint64 limit, QByteArray& bytes) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal arrived before any data was read, so the call is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, n);
        // Checked after appending, so the buffer can pass the limit by up to one chunk. For a
        // limit of 65536, four full chunks of 16384 still pass and the next byte fails.
        if (bytes.size() > limit) {
            // No system call failed here, so errno is set by hand for the caller's sentence.
            errno = EFBIG;
            return false;
        }
    }
}

enum class Check {
    OwnPrivate, // the user's, and open to nobody else
    Own,        // the user's
    AnyRegular,
};

PrivateFileRead ReadFile(const QString& path, const QString& what, qint64 limit, Check check) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes a link as the last path component fail with ELOOP. O_NONBLOCK keeps the
    // open from hanging on a FIFO without a writer, which the regular-file test below then
    // refuses.
    UniqueFd fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        // A missing file is an ordinary outcome, so it carries no sentence and callers have
        // nothing to log.
        if (errno == ENOENT)
            return Answer(Outcome::Missing, {});
        if (errno == ELOOP)
            return Answer(Outcome::Refused,
                          QStringLiteral("%1 %2 is a symbolic link, which is never followed; "
                                         "it is refused")
                              .arg(what, path));
        return Answer(
            Outcome::Failed,
            QStringLiteral("%1 %2 cannot be opened: %3").arg(what, path, ErrorText(errno)));
    }
    struct stat info {};
    // Asks the descriptor, not the path, since the path could name another file by now.
    if (::fstat(fd.Get(), &info) != 0)
        return Answer(Outcome::Failed,
                      QStringLiteral("%1 %2 cannot be read: %3").arg(what, path, ErrorText(errno)));
    if (!S_ISREG(info.st_mode))
        return Answer(Outcome::Refused,
                      QStringLiteral("%1 %2 is not a regular file; it is refused").arg(what, path));
    // Any group or other bit counts: 0640 & 077 is 040, so it is open; 0600 & 077 is 0.
    const bool openToOthers = (info.st_mode & 077) != 0;
    if (check != Check::AnyRegular) {
        if (info.st_uid != ::geteuid())
            return Answer(Outcome::Refused,
                          QStringLiteral("%1 %2 belongs to user id %3, not to this user (%4); it "
                                         "is refused")
                              .arg(what, path)
                              .arg(info.st_uid)
                              .arg(::geteuid()));
        if (openToOthers && check == Check::OwnPrivate) {
            PrivateFileRead refused =
                Answer(Outcome::Refused,
                       QStringLiteral("%1 %2 has mode %3, which lets group or others at it; it is "
                                      "refused until only its owner may read it (chmod 600 %2)")
                           .arg(what, path, ModeText(info.st_mode)));
            // Lets a caller tell this refusal from the others without reading the sentence.
            refused.openToOthers = true;
            return refused;
        }
    }
    // Refuses a file already too large before any of it is read into memory.
    if (info.st_size > limit)
        return Answer(Outcome::Refused,
                      QStringLiteral("%1 %2 is larger than %3 bytes; it is refused")
                          .arg(what, path)
                          .arg(limit));
    PrivateFileRead read;
    if (!ReadAll(fd.Get(), limit, read.bytes))
        return Answer(Outcome::Failed,
                      QStringLiteral("%1 %2 cannot be read: %3").arg(what, path, ErrorText(errno)));
    read.outcome = Outcome::Read;
    read.openToOthers = openToOthers;
    return read;
}

// The folder exists and is the user's alone.
QString MakeFolderPrivate(const QString& folder) {
    if (!core::MakePrivateFolders(folder))
        return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, ErrorText(errno));
    struct stat info {};
    const QByteArray name = QFile::encodeName(folder);
    // The tests run left to right, so chmod is reached only for a folder that is the user's and
    // open to others. A mode of 0755 leaves 055 and is narrowed to 0700; a folder already 0700 is
    // not touched.
    if (::stat(name.constData(), &info) == 0 && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return QStringLiteral("the folder %1 cannot be made private: %2")
            .arg(folder, ErrorText(errno));
    return {};
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // write() may take less than was asked: if 4 of 10 bytes go out, the next turn starts at
        // the fifth with 6 left.
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

PrivateFileRead ReadSecretsFile(const QString& path) {
    return ReadFile(path, QStringLiteral("The secrets file"), kMaxSecretsFileBytes,
                    Check::OwnPrivate);
}

PrivateFileRead ReadSecretsFileToRewrite(const QString& path) {
    return ReadFile(path, QStringLiteral("The secrets file"), kMaxSecretsFileBytes, Check::Own);
}

PrivateFileRead ReadCredentialFile(const QString& path) {
    return ReadFile(path, QStringLiteral("The credential"), kMaxCredentialBytes, Check::AnyRegular);
}

QString WriteSecretsFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (QString why = MakeFolderPrivate(folder); !why.isEmpty())
        return why;
    QByteArray temporary;
    UniqueFd fd;
    // O_EXCL refuses a name that exists, so no other file is opened by mistake. Only that case
    // draws a new random name, at most 16 times; another error ends the loop with errno kept for
    // the message.
    for (int attempt = 0; attempt < 16 && !fd.Valid(); ++attempt) {
        temporary = QFile::encodeName(
            QStringLiteral("%1/.secrets-%2.tmp")
                .arg(folder)
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        fd = UniqueFd(::open(temporary.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid() && errno != EEXIST)
            break;
    }
    if (!fd.Valid())
        return QStringLiteral("no temporary file can be made in %1: %2")
            .arg(folder, ErrorText(errno));
    // The mode is set on the descriptor, whatever the umask took away or left.
    const bool written =
        ::fchmod(fd.Get(), 0600) == 0 && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    // Saved at once, because closing the descriptor and unlinking may change errno.
    const int writeError = errno;
    fd.Reset();
    if (!written) {
        ::unlink(temporary.constData());
        return QStringLiteral("%1 cannot be written: %2").arg(path, ErrorText(writeError));
    }
    // Both names are in one folder, so the rename swaps the file in one step and a reader sees
    // either the old contents or the new. The data was flushed first, so the new name does not
    // reach the disk ahead of its contents.
    if (::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
        0) {
        // Kept before unlink() can overwrite it.
        const int renameError = errno;
        ::unlink(temporary.constData());
        return QStringLiteral("%1 cannot be replaced: %2").arg(path, ErrorText(renameError));
    }
    // The rename itself reaches the disk with the folder.
    UniqueFd folderFd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place, so a failure from here on is not reported as a failed
    // write.
    if (folderFd.Valid())
        ::fsync(folderFd.Get());
    return {};
}

} // namespace qb::keyring
