#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "app/log_file.h"

namespace qb::app {

// $XDG_STATE_HOME/quillbeam/quillbeam.log, or ~/.local/state/quillbeam/quillbeam.log.
QString DefaultActivityLogPath();

// The activity log: every line of the program's logging categories
// ("quillbeam.*"), one line each with the local time, appended to a rotating
// file by a thread of its own. Taking a line never waits for the disk; lines
// that the file cannot take, or that pile up beyond a bound while it is slow,
// are dropped.
class ActivityLog {
public:
    explicit ActivityLog(const QString& path, LogFileLimits limits = {});
    // Writes what is queued, then stops the writer.
    ~ActivityLog();
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    // Any thread. Lines of other categories are not the program's activity.
    void Take(QtMsgType type, const char* category, const QString& message);
    // Waits, at most `limit`, until every line taken so far is written or dropped.
    void Flush(std::chrono::milliseconds limit = std::chrono::seconds(1));
    const QString& Path() const { return path_; }

    // "2026-12-16 14:02:05 capture: saved ..." (warnings marked), ending in a line feed.
    static QByteArray FormatLine(QtMsgType type, const char* category, const QString& message);

    static constexpr std::size_t kMaxQueuedLines = 4096;

private:
    void Run();

    QString path_;
    LogFile file_; // the writer thread's only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<QByteArray> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread writer_; // last: started once the rest is ready
};

} // namespace qb::app
