// Service plumbing inside one process: real signals, a real lock file, a
// notification socket made by the test.
#include "platform/daemon/instance_lock.h"
#include "platform/daemon/signal_events.h"
#include "platform/daemon/systemd_notifier.h"
#include "tests/support/notify_socket.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::daemon {
namespace {

TEST(SignalEvents, SignalsArriveOnTheEventLoop) {
    SignalEvents events;
    ASSERT_TRUE(events.Installed());
    std::vector<int> terminations;
    int reloads = 0;
    QObject::connect(&events, &SignalEvents::terminationRequested,
                     [&](int signal) { terminations.push_back(signal); });
    QObject::connect(&events, &SignalEvents::reloadRequested, [&] { ++reloads; });

    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(reloads, 0) << "handled inside the signal handler";
    EXPECT_TRUE(test::WaitUntil([&] { return terminations.size() == 2 && reloads == 1; }));
    EXPECT_EQ(terminations, (std::vector<int>{SIGTERM, SIGINT}));
}

TEST(SignalEvents, PreviousHandlersComeBack) {
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    { SignalEvents events; }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

class InstanceLockTest : public ::testing::Test {
protected:
    QString LockPath() const { return dir_.filePath(QStringLiteral("state/quillbeam/x.lock")); }
    QTemporaryDir dir_;
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedWithTheFirstsProcess) {
    QString refusal;
    std::optional<InstanceLock> first = InstanceLock::Acquire(LockPath(), refusal);
    ASSERT_TRUE(first) << refusal.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(LockPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir_.filePath("state/quillbeam")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // flock belongs to the open file, so a second open conflicts even here.
    EXPECT_FALSE(InstanceLock::Acquire(LockPath(), refusal));
    EXPECT_TRUE(refusal.contains(QStringLiteral("process %1").arg(::getpid())))
        << refusal.toStdString();

    first.reset();
    EXPECT_TRUE(InstanceLock::Acquire(LockPath(), refusal)) << refusal.toStdString();
}

TEST_F(InstanceLockTest, LinkIsNeverFollowed) {
    const QString target = dir_.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    QString refusal;
    ASSERT_TRUE(InstanceLock::Acquire(LockPath(), refusal)) << refusal.toStdString();
    ASSERT_TRUE(QFile::remove(LockPath()));
    ASSERT_TRUE(QFile::link(target, LockPath()));
    EXPECT_FALSE(InstanceLock::Acquire(LockPath(), refusal));
    EXPECT_TRUE(refusal.contains(QStringLiteral("symbolic link"))) << refusal.toStdString();
}

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(socket_.IsOpen());
        qputenv("NOTIFY_SOCKET", QFile::encodeName(socket_.Path()));
    }
    void TearDown() override {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
    }
    test::NotifySocket socket_;
};

TEST_F(NotifierTest, ReadyStatusAndStoppingReachTheServiceManager) {
    SystemdNotifier notifier;
    EXPECT_EQ(notifier.WatchdogInterval().count(), 0);
    notifier.Ready(QStringLiteral("2 cameras\nrunning"));
    notifier.Status(QStringLiteral("last save 14:02:05"));
    notifier.Stopping();
    EXPECT_EQ(socket_.Messages(), (QStringList{"READY=1\nSTATUS=2 cameras running",
                                               "STATUS=last save 14:02:05", "STOPPING=1"}));
}

TEST_F(NotifierTest, WatchdogIsFedAtHalfItsInterval) {
    qputenv("WATCHDOG_USEC", "200000");
    SystemdNotifier notifier;
    EXPECT_EQ(notifier.WatchdogInterval().count(), 200000);
    EXPECT_TRUE(socket_.WaitFor(QStringLiteral("WATCHDOG=1"), 5000));
}

} // namespace
} // namespace qb::daemon
