/*
 * Diverts Qt's process-wide message handler into the capture object that is alive and passes
 * messages on to the handler it replaced. Construction and destruction swap the handler, and one
 * mutex guards the collected lines, since messages can come from several threads.
 */
#include "tests/support/log_capture.h"

#include <QMutex>
#include <QMutexLocker>

namespace qb::test {
namespace {

// The message handler is process-wide; so is the one capture it feeds.
QMutex captureMutex;
LogCapture* current = nullptr;

} // namespace

LogCapture::LogCapture() {
    // Installing under the lock makes a message from another thread wait in Handler() until
    // previous_ is set.
    QMutexLocker lock(&captureMutex);
    current = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&captureMutex);
    current = nullptr;
}

void LogCapture::Handler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    QtMessageHandler forward = nullptr;
    {
        // The lock ends before the forward call, so the previous handler runs without the mutex
        // held.
        QMutexLocker lock(&captureMutex);
        if (current) {
            current->lines_ << QString::fromLatin1(context.category ? context.category
                                                                    : "default") +
                                   QStringLiteral(": ") + message;
            forward = current->previous_;
        }
    }
    if (forward)
        forward(type, context, message);
}

QStringList LogCapture::Lines() const {
    QMutexLocker lock(&captureMutex);
    return lines_;
}

QStringList LogCapture::Matching(const QString& category, const QString& text) const {
    QStringList out;
    for (const QString& line : Lines()) {
        // The ": " in the prefix keeps category "net" from matching a line of "net.http".
        if (line.startsWith(category + QStringLiteral(": ")) && line.contains(text))
            out << line;
    }
    return out;
}

} // namespace qb::test
