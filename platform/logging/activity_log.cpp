#include "platform/logging/activity_log.h"

#include <utility>

#include <QDateTime>
#include <QDir>

#include "platform/core/outside_text.h"
#include "platform/core/private_folder.h"

namespace qb::logging {
namespace {

constexpr char kCategoryPrefix[] = "quillbeam.";
constexpr int kCategoryPrefixLength = sizeof(kCategoryPrefix) - 1;

bool IsProgramCategory(const char* category) {
    return category != nullptr && qstrncmp(category, kCategoryPrefix, kCategoryPrefixLength) == 0;
}

QByteArray DroppedLinesLine(std::size_t count) {
    return ActivityLog::FormatLine(
        QtWarningMsg, "quillbeam.app",
        QStringLiteral("%1 lines were dropped here: they came faster than the log file took them")
            .arg(count));
}

} // namespace

QString DefaultActivityLogPath() {
    return core::StateFolder() + QStringLiteral("/quillbeam.log");
}

ActivityLog::ActivityLog(const QString& path, LogFileLimits limits)
    : path_(path), file_(path, limits), writer_([this] { Run(); }) {}

ActivityLog::~ActivityLog() {
    RemoveMessageHandler();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

bool ActivityLog::InstallMessageHandler() {
    ActivityLog* none = nullptr;
    if (!installed_.compare_exchange_strong(none, this))
        return none == this;
    const QtMessageHandler previous = qInstallMessageHandler(&ActivityLog::ForwardMessage);
    // A handler installed over ours and left in place still hands lines on to us.
    if (previous != &ActivityLog::ForwardMessage)
        previousHandler_.store(previous);
    return true;
}

void ActivityLog::RemoveMessageHandler() {
    if (installed_.load() != this)
        return;
    const QtMessageHandler current = qInstallMessageHandler(previousHandler_.load());
    // One installed over ours stays; it hands lines on to a handler that passes them on.
    if (current != &ActivityLog::ForwardMessage)
        qInstallMessageHandler(current);
    installed_.store(nullptr);
    while (forwarding_.load() > 0)
        std::this_thread::yield();
}

void ActivityLog::ForwardMessage(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message) {
    const bool ours = IsProgramCategory(context.category);
    // What a peer put into a line reaches neither the file nor standard error raw.
    const QString shown = ours ? core::SafeText(message) : message;
    forwarding_.fetch_add(1);
    if (ActivityLog* log = installed_.load(); log && ours)
        log->Take(type, context.category, shown);
    forwarding_.fetch_sub(1);
    if (const QtMessageHandler previous = previousHandler_.load())
        previous(type, context, shown);
}

QByteArray ActivityLog::FormatLine(QtMsgType type, const char* category, const QString& message) {
    // One event, one line, whatever a peer put into the message.
    const QString text = core::SafeText(message);
    const QString level = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg
                              ? QStringLiteral(" warning")
                              : QString();
    QString area = QString::fromLatin1(category ? category : "");
    if (area.startsWith(QLatin1String(kCategoryPrefix)))
        area.remove(0, kCategoryPrefixLength);
    return (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' +
            area + level + QStringLiteral(": ") + text + u'\n')
        .toUtf8();
}

void ActivityLog::Take(QtMsgType type, const char* category, const QString& message) {
    if (!IsProgramCategory(category))
        return;
    QByteArray line = FormatLine(type, category, message);
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        if (closed_ && !writing_ && queue_.empty()) {
            // The run is over: nobody waits on this thread, and the program may end any moment.
            file_.Append(line);
            return;
        }
        if (queue_.size() >= kMaxQueuedLines) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void ActivityLog::Flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    drained_.wait_for(lock, limit, [this] { return queue_.empty() && !writing_; });
}

void ActivityLog::Close(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    drained_.wait_for(lock, limit, [this] { return queue_.empty() && !writing_; });
}

void ActivityLog::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() && stopping_)
            return;
        std::deque<QByteArray> lines;
        lines.swap(queue_);
        // Lines are dropped only while the queue is full, so they all came after these.
        const std::size_t dropped = std::exchange(dropped_, 0);
        writing_ = true;
        lock.unlock();
        for (const QByteArray& line : lines)
            file_.Append(line);
        if (dropped > 0)
            file_.Append(DroppedLinesLine(dropped));
        lock.lock();
        writing_ = false;
        drained_.notify_all();
    }
}

} // namespace qb::logging
