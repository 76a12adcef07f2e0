#pragma once
#include <chrono>

#include <QProcess>
#include <QString>

namespace qb::test {

// Another program holding the settings file's write lock: a child process
// (Python's sqlite3 module) that began an exclusive transaction on the
// database and keeps it until Release(), its own time runs out, or the test ends.
class StoreLocker {
public:
    StoreLocker() = default;
    ~StoreLocker();
    StoreLocker(const StoreLocker&) = delete;
    StoreLocker& operator=(const StoreLocker&) = delete;

    // Empty once the lock is held; otherwise why not. With `holdFor`, the
    // child lets go by itself after that long.
    QString Lock(const QString& databasePath,
                 std::chrono::milliseconds holdFor = std::chrono::milliseconds(0));
    // Ends the child; the lock is gone when this returns.
    void Release();

private:
    QProcess process_;
};

} // namespace qb::test
