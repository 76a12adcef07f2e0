#include "platform/core/user_folders.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace qb::core {
namespace {

QString XdgFolder(const char* variable, const QString& fallbackBelowHome) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + fallbackBelowHome;
    return QDir::cleanPath(base + QStringLiteral("/quillbeam"));
}

} // namespace

QString ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString StateFolder() {
    return XdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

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

QString ModeText(unsigned mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace qb::core
