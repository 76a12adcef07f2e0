// The activity log's file: where it is, who may read it, how it stays small,
// and that a log that cannot be written costs nothing but its lines.
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/logging/activity_log.h"
#include "platform/logging/log_file.h"

namespace qb::logging {
namespace {

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

mode_t Mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {}
    ~EnvironmentVariable() {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};

TEST(ActivityLog, LivesInTheStateFolder) {
    EnvironmentVariable state("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/tmp/state-here");
    EXPECT_EQ(DefaultActivityLogPath(), "/tmp/state-here/quillbeam/quillbeam.log");
    qputenv("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(DefaultActivityLogPath(), QDir::homePath() + "/.local/state/quillbeam/quillbeam.log");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultActivityLogPath(), QDir::homePath() + "/.local/state/quillbeam/quillbeam.log");
}

TEST(ActivityLog, FileIsPrivateInAPrivateFolderAndHoldsTimedLinesOfTheProgramOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state/quillbeam/quillbeam.log");
    {
        ActivityLog log(path);
        log.Take(QtInfoMsg, "quillbeam.capture", "saved door.jpg");
        log.Take(QtWarningMsg, "quillbeam.ftp", "refused\r\nby the server");
        log.Take(QtWarningMsg, "qt.qpa.fonts", "not the program's");
        log.Take(QtInfoMsg, nullptr, "no category");
        log.Flush();
    }
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(dir.filePath("state/quillbeam")), 0700u);
    EXPECT_EQ(Mode(dir.filePath("state")), 0700u);
    const QStringList lines = ReadText(path).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << ReadText(path).toStdString();
    const QRegularExpression timed(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    for (const QString& line : lines)
        EXPECT_TRUE(timed.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" capture: saved door.jpg")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" ftp warning: refused  by the server"))
        << lines[1].toStdString();
}

TEST(ActivityLog, AFileLeftReadableByOthersBecomesPrivate) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbeam.log");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older line\n");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    LogFile file(path, {});
    ASSERT_TRUE(file.Append("a new line\n"));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(ReadText(path), "an older line\na new line\n") << "appended, nothing lost";
}

TEST(ActivityLog, RotatesThroughAFewFilesOfAFixedSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbeam.log");
    LogFile file(path, LogFileLimits{100, 2});
    QStringList written;
    for (int i = 0; i < 40; ++i) {
        const QString line =
            QStringLiteral("line %1 of the activity log\n").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(file.Append(line.toUtf8()));
        written << line;
    }
    EXPECT_TRUE(QFileInfo::exists(path + ".1"));
    EXPECT_TRUE(QFileInfo::exists(path + ".2"));
    EXPECT_FALSE(QFileInfo::exists(path + ".3")) << "no more than two older files";
    for (const QString& name : {path, path + ".1", path + ".2"}) {
        EXPECT_LE(QFileInfo(name).size(), 100) << name.toStdString();
        EXPECT_EQ(Mode(name), 0600u) << name.toStdString();
    }
    // Oldest to newest, the kept files are the end of what was written, whole lines.
    const QString kept = ReadText(path + ".2") + ReadText(path + ".1") + ReadText(path);
    EXPECT_TRUE(written.join(QString()).endsWith(kept)) << kept.toStdString();
    EXPECT_GE(kept.count('\n'), 6);
}

TEST(ActivityLog, ALogThatCannotBeWrittenDropsItsLinesAndNothingElse) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"its folder is a file", dir.filePath("not-a-folder/quillbeam/quillbeam.log")},
        {"the path is a folder", dir.path()},
        {"a device", "/dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogFile file(c.path, {});
        EXPECT_FALSE(file.Append("dropped\n"));
        ActivityLog log(c.path);
        for (int i = 0; i < 3 * int(ActivityLog::kMaxQueuedLines); ++i)
            log.Take(QtInfoMsg, "quillbeam.capture", "a line nobody keeps");
        log.Flush();
    }
    EXPECT_EQ(ReadText(blocker.fileName()), "");
}

// While it lives, this thread and the threads it starts run on one processor.
class OnOneProcessor {
public:
    OnOneProcessor() {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OnOneProcessor() { sched_setaffinity(0, sizeof saved_, &saved_); }
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;

private:
    cpu_set_t saved_;
};

TEST(ActivityLog, LinesThatPileUpWhileTheFileIsSlowAreCountedInOneLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbeam.log");
    constexpr int kTaken = 3 * int(ActivityLog::kMaxQueuedLines);
    bool realTime = false;
    {
        // The writer gets no processor time while the lines come, as behind
        // a disk that is busy.
        const OnOneProcessor pinned;
        ActivityLog log(path);
        std::thread burst([&] {
            const sched_param priority{1};
            realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
            if (!realTime)
                return;
            for (int i = 0; i < kTaken; ++i)
                log.Take(QtInfoMsg, "quillbeam.capture", QStringLiteral("line %1").arg(i));
            const sched_param normal{0};
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
        });
        burst.join();
        log.Flush();
    }
    if (!realTime)
        GTEST_SKIP() << "no real-time priority here to hold the writer back";
    const QStringList lines = ReadText(path).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(ActivityLog::kMaxQueuedLines) + 1);
    EXPECT_TRUE(lines[int(ActivityLog::kMaxQueuedLines) - 1].endsWith(
        QStringLiteral(" capture: line %1").arg(ActivityLog::kMaxQueuedLines - 1)));
    EXPECT_TRUE(lines.back().endsWith(
        QStringLiteral(" app warning: %1 lines were dropped here: they came faster than the log "
                       "file took them")
            .arg(kTaken - int(ActivityLog::kMaxQueuedLines))))
        << lines.back().toStdString();
}

constexpr uid_t kNobody = 65534;

struct Ended {
    int exitCode = -1;
    QString standardError;
};

// The log as the program ends it (log_until_exit), as this user or as nobody.
Ended LogUntilExit(const QString& path, bool asNobody = false) {
    QProcess program;
    if (asNobody && ::geteuid() == 0) {
        program.start(QStandardPaths::findExecutable("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(kNobody),
                       QStringLiteral("--regid=%1").arg(kNobody), "--clear-groups",
                       QStringLiteral(QB_LOG_UNTIL_EXIT), path});
    } else {
        program.start(QStringLiteral(QB_LOG_UNTIL_EXIT), {path});
    }
    if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(ActivityLog, WhatTheRunLogsUpToItsLastMomentIsKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state/quillbeam/quillbeam.log");
    const Ended run = LogUntilExit(path);
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString text = ReadText(path);
    EXPECT_EQ(text.count(" app: a line of the run"), 1) << text.toStdString();
    EXPECT_EQ(text.count(" app: a line after the end "), 100) << text.toStdString();
    EXPECT_TRUE(text.contains(" app: a line after the end 99\n"));
}

TEST(ActivityLog, ALogThatCannotBeOpenedSaysSoOnceOnStandardError) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QFile target(elsewhere + "/kept.log");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("not the log's\n");
    target.close();
    const auto make = [&](const QString& folder) {
        EXPECT_TRUE(QDir().mkpath(dir.filePath(folder)));
        return dir.filePath(folder + "/quillbeam.log");
    };

    const QString fileLink = make("file-link");
    ASSERT_TRUE(QFile::link(target.fileName(), fileLink));
    const QString fifo = make("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("folder-link")));
    const QString readOnly = make("read-only");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("read-only")).constData(), 0555), 0);
    const bool canBeNobody =
        ::geteuid() != 0 || !QStandardPaths::findExecutable("setpriv").isEmpty();

    const struct {
        const char* what;
        QString path;
        const char* why;
        bool asNobody;
    } cases[] = {
        {"the file is a link", fileLink, "it is a symbolic link", false},
        {"a FIFO", fifo, "it is not a regular file", false},
        {"its folder is a link", dir.filePath("folder-link/quillbeam.log"),
         "its folder is a symbolic link", false},
        {"a read-only folder", readOnly, "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && !canBeNobody)
            continue; // root without setpriv cannot be refused anything
        const Ended run = LogUntilExit(c.path, c.asNobody);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count("quillbeam: the activity log " + c.path +
                                          " cannot be written: " + c.why + "\n"),
                  1)
            << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count("activity log"), 1) << "once, not for every line";
    }
    EXPECT_EQ(ReadText(target.fileName()), "not the log's\n") << "no link was followed";
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), QStringList{"kept.log"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("read-only/quillbeam.log")));
    ::chmod(QFile::encodeName(dir.filePath("read-only")).constData(), 0755);
}

} // namespace
} // namespace qb::logging
