#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/logging/log_file.h"

namespace qb::logging {

// $XDG_STATE_HOME/quillbeam/quillbeam.log, or ~/.local/state/quillbeam/quillbeam.log.
QString DefaultActivityLogPath();

// The activity log: every line of the program's logging categories
// ("quillbeam.*"), one line each with the local time, appended to a rotating
// file by a thread of its own. Taking a line never waits for the disk; lines
// that the file cannot take are dropped, and so are lines that pile up beyond
// a bound while it is slow, which are counted in one line of their own.
class ActivityLog {
public:
    explicit ActivityLog(const QString& path, LogFileLimits limits = {});
    // Removes its message handler, writes what is queued, then stops the writer.
    ~ActivityLog();
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    // From now on the program's lines, from any thread, come here made safe
    // (core::SafeText) and go on, as safe, to the handler installed before.
    // One log at a time: false when another one takes them.
    bool InstallMessageHandler();
    // Waits for a line being handed over; later lines go to the previous handler only.
    void RemoveMessageHandler();

    // Any thread. Lines of other categories are not the program's activity.
    void Take(QtMsgType type, const char* category, const QString& message);
    // Waits, at most `limit`, until every line taken so far is written or dropped.
    void Flush(std::chrono::milliseconds limit = std::chrono::seconds(1));
    // The end of the run, which ends without destructors: waits as Flush does.
    // A line taken later, by a thread still running, is written by that thread
    // at once, so what the program logs up to its last moment is kept.
    void Close(std::chrono::milliseconds limit = std::chrono::seconds(1));
    const QString& Path() const { return path_; }

    // "2026-12-16 14:02:05 capture: saved ..." (warnings marked), ending in a line feed.
    static QByteArray FormatLine(QtMsgType type, const char* category, const QString& message);

    static constexpr std::size_t kMaxQueuedLines = 4096;

private:
    static void ForwardMessage(QtMsgType type, const QMessageLogContext& context,
                               const QString& message);
    void Run();

    // Qt's message handler is one for the process: so is the log it feeds.
    static inline std::atomic<ActivityLog*> installed_{nullptr};
    static inline std::atomic<QtMessageHandler> previousHandler_{nullptr};
    // Handlers between reading `installed_` and leaving the log.
    static inline std::atomic<int> forwarding_{0};

    QString path_;
    // The writer thread's; after Close also a taking thread's, under the
    // mutex and only while the writer is idle.
    LogFile file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<QByteArray> queue_;
    std::size_t dropped_ = 0; // lines not queued since the writer last took the queue
    bool writing_ = false;
    bool closed_ = false;
    bool stopping_ = false;
    std::thread writer_; // last: started once the rest is ready
};

} // namespace qb::logging
