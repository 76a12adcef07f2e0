/*
 * Queues log lines from the calling threads and writes them to the log file on one writer thread.
 * Take filters and formats a line on the caller's thread, then queues it; Run swaps the whole
 * queue out and writes that batch with the mutex released. The mutex guards queue_, writing_ and
 * stopping_; wake_ tells the writer of work, drained_ tells Flush that a batch is done.
 */
#include "app/activity_log.h"

#include <QDateTime>
#include <QDir>

#include "platform/core/private_folder.h"

namespace qb::app {
namespace {

constexpr char kCategoryPrefix[] = "quillbeam.";
// Leaves out the terminator: 11 bytes less 1 gives 10.
constexpr int kCategoryPrefixLength = sizeof(kCategoryPrefix) - 1;

} // namespace

QString DefaultActivityLogPath() {
    return core::StateFolder() + QStringLiteral("/quillbeam.log");
}

ActivityLog::ActivityLog(const QString& path, LogFileLimits limits)
    : path_(path), file_(path, limits), writer_([this] { Run(); }) {}

ActivityLog::~ActivityLog() {
    {
        // Set under the mutex, so the writer cannot check the flag and then sleep past the
        // notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

QByteArray ActivityLog::FormatLine(QtMsgType type, const char* category, const QString& message) {
    QString text = message;
    // One event, one line, whatever a peer put into the message.
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    const QString level = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg
                              ? QStringLiteral(" warning")
                              : QString();
    QString area = QString::fromLatin1(category ? category : "");
    // "quillbeam.app" is written as "app"; other names stay whole.
    if (area.startsWith(QLatin1String(kCategoryPrefix)))
        area.remove(0, kCategoryPrefixLength);
    return (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' +
            area + level + QStringLiteral(": ") + text + u'\n')
        .toUtf8();
}

void ActivityLog::Take(QtMsgType type, const char* category, const QString& message) {
    if (category == nullptr || qstrncmp(category, kCategoryPrefix, kCategoryPrefixLength) != 0)
        return;
    QByteArray line = FormatLine(type, category, message);
    {
        std::lock_guard lock(mutex_);
        // A full queue drops the new line, not the oldest.
        if (stopping_ || queue_.size() >= kMaxQueuedLines)
            return;
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void ActivityLog::Flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: a batch already swapped out may still be on its way to the
    // file.
    drained_.wait_for(lock, limit, [this] { return queue_.empty() && !writing_; });
}

void ActivityLog::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Ends only on an empty queue, so lines queued before stopping_ was set still reach file_.
        if (queue_.empty() && stopping_)
            return;
        std::deque<QByteArray> lines;
        lines.swap(queue_);
        writing_ = true;
        lock.unlock();
        for (const QByteArray& line : lines)
            file_.Append(line);
        lock.lock();
        writing_ = false;
        drained_.notify_all();
    }
}

} // namespace qb::app
