/*
 * Renders camera settings as registry text and writes them to a newly created file. The text is
 * built in full before the folder or the file is touched, so cameras that cannot be expressed are
 * already listed in the result even when the writing then fails. The result tells the two endings
 * apart: the path is set on success, the error on failure.
 */
#include "settings/recovery_file.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/private_folder.h"
#include "platform/core/unique_fd.h"
#include "platform/registry/reg_text.h"
#include "settings/settings_store.h"

namespace qb::settings {
namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// write() may take only part of the bytes, so the loop goes on after what was taken. An
// interruption by a signal is retried, and a return of 0 counts as failure instead of looping on.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString RecoveryFileText(std::span<const CameraSettings> sets, QStringList* leftOut) {
    QString text = registry::kRegFileHeader.toString() + QStringLiteral("\n\n");
    const QString product =
        registry::kRegRootName.toString() + u'\\' + kProductKeyPath.toString() + u'\\';
    for (const CameraSettings& settings : sets) {
        QString error;
        if (!registry::AppendRegKey(text, product + settings.cameraUrl, StoredValues(settings),
                                    error) &&
            leftOut)
            leftOut->append(settings.cameraUrl);
    }
    return text;
}

RecoveryFile WriteRecoveryFile(const QString& folder, std::span<const CameraSettings> sets,
                               const QDateTime& now) {
    RecoveryFile result;
    const QByteArray bytes = RecoveryFileText(sets, &result.leftOut).toUtf8();
    if (!core::MakePrivateFolders(folder)) {
        result.error =
            QStringLiteral("cannot make the folder %1: %2").arg(folder, SystemText(errno));
        return result;
    }
    const QString stem = QDir(folder).filePath(QStringLiteral("settings-not-saved-") +
                                               now.toString(QStringLiteral("yyyyMMdd-hhmmss")));
    // O_EXCL makes the creation fail when the name exists, so files of the same second get
    // different names: the stem alone, then -2, up to -100. Only a taken name moves on to the
    // next; any other error ends the search.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString path =
            stem + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) + ".reg";
        const core::UniqueFd fd(::open(QFile::encodeName(path).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid() && errno == EEXIST)
            continue;
        if (!fd.Valid()) {
            result.error = QStringLiteral("cannot make %1: %2").arg(path, SystemText(errno));
            return result;
        }
        if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) {
            // The reason is taken from errno before unlink can change it; the incomplete file is
            // then removed.
            result.error = QStringLiteral("cannot write %1: %2").arg(path, SystemText(errno));
            ::unlink(QFile::encodeName(path).constData());
            return result;
        }
        result.path = path;
        return result;
    }
    result.error = QStringLiteral("every name like %1.reg is taken").arg(stem);
    return result;
}

} // namespace qb::settings
