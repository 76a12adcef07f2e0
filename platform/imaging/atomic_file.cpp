/*
 * Replaces a file by writing a hidden temporary beside it and renaming that over the target. The
 * order is fixed: create, write, flush, close, rename; a step that fails ends the call with its
 * name and the system's error text. TempFile ties cleanup to scope, so an early return closes the
 * descriptor if still open and unlinks the temporary, until Committed() is called.
 */
#include "platform/imaging/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::imaging {
namespace {

constexpr int kNameAttempts = 16;

QString ErrnoText(const char* step, int err) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(err)));
}

// Owns a descriptor and, until committed, the temporary file it names.
class TempFile {
public:
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }

    int Create(const QString& folder) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            // Hidden, so listings skip the half-written file; not derived from
            // the target's name, which may already be as long as a name can be.
            const QString candidate =
                QStringLiteral("%1/.qb-%2.tmp")
                    .arg(folder)
                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
            QByteArray encoded = QFile::encodeName(candidate);
            // O_EXCL makes a taken name fail with EEXIST instead of being opened, which the retry
            // relies on. The finished file keeps the mode set here, 0666 narrowed by the umask,
            // not that of the file it replaces.
            fd_ = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                name_ = std::move(encoded);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int Fd() const { return fd_; }
    const QByteArray& Name() const { return name_; }

    int Close() {
        const int rc = ::close(fd_);
        // Cleared even when close fails, so the destructor can't close a number another thread may
        // have been given since.
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

    void Committed() { name_.clear(); }

private:
    int fd_ = -1;
    QByteArray name_;
};

int WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        // May take fewer bytes than asked: if 4 of 10 go, the loop resumes at offset 4 with 6
        // left.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

} // namespace

WriteResult WriteFileAtomically(const QString& path, QByteArrayView bytes) {
    WriteResult result;
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (path.isEmpty() || fileName.isEmpty()) {
        result.error = QStringLiteral("no file name in path");
        return result;
    }
    const QString folder = info.absolutePath();

    TempFile temp;
    if (int err = temp.Create(folder)) {
        result.error = ErrnoText("create temporary file", err);
        return result;
    }
    if (int err = WriteAll(temp.Fd(), bytes.data(), bytes.size())) {
        result.error = ErrnoText("write", err);
        return result;
    }
    // Comes before the rename, so that a crash doesn't leave the target's name on data that never
    // reached the disk.
    if (::fsync(temp.Fd()) != 0) {
        result.error = ErrnoText("flush to disk", errno);
        return result;
    }
    if (int err = temp.Close()) {
        result.error = ErrnoText("close", err);
        return result;
    }
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (::rename(temp.Name().constData(), target.constData()) != 0) {
        result.error = ErrnoText("rename", errno);
        return result;
    }
    temp.Committed();
    return result;
}

} // namespace qb::imaging
