#include "platform/core/private_folder.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace qb::core {

bool MakePrivateFolders(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    qsizetype next = clean.startsWith(QLatin1Char('/')) ? 1 : 0;
    while (next <= clean.size()) {
        qsizetype end = clean.indexOf(QLatin1Char('/'), next);
        if (end < 0)
            end = clean.size();
        const QByteArray part = QFile::encodeName(clean.left(end));
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        next = end + 1;
    }
    struct stat info {};
    return ::stat(QFile::encodeName(clean).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString StateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/quillbeam"));
}

QString ConfigFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/quillbeam"));
}

} // namespace qb::core
