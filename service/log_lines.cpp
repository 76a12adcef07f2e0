/*
 * Builds the lines written to standard error and finds out whether that stream leads to the
 * journal, so that a caller can choose if lines carry a priority.
 */
#include "service/log_lines.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qb::service {
namespace {

// As sd-daemon.h numbers them.
const char* Priority(QtMsgType type) {
    switch (type) {
    case QtFatalMsg:
        return "<2>";
    case QtCriticalMsg:
        return "<3>";
    case QtWarningMsg:
        return "<4>";
    case QtInfoMsg:
        return "<6>";
    case QtDebugMsg:
        break;
    }
    return "<7>";
}

} // namespace

bool StandardErrorIsJournal() {
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    struct stat info {};
    // An unset variable has no colon, and a leading colon means no device number; both count as
    // not the journal.
    if (colon <= 0 || ::fstat(STDERR_FILENO, &info) != 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    // The variable is inherited even after standard error is redirected, so its numbers must match
    // the open descriptor.
    return deviceOk && inodeOk && device == info.st_dev && inode == info.st_ino;
}

QByteArray StandardErrorLine(QtMsgType type, const char* category, const QString& message,
                             bool journal) {
    QString text = message;
    // Each character is replaced singly, so a CR LF pair becomes two blanks.
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    QByteArray line = journal ? QByteArray(Priority(type)) : QByteArray();
    if (category && *category && qstrcmp(category, "default") != 0)
        line += QByteArray(category) + ": ";
    line += text.toUtf8();
    line += '\n';
    return line;
}

} // namespace qb::service
