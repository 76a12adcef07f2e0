/*
 * Checks which of a camera's saved pictures are deleted by age and by total size, and that other
 * files in the same folder stay. The tests use real files in a temporary folder, a ledger on disk
 * and a clock that moves only when told, so days pass at once. A save writes the file first and
 * then reports it, and that report already applies the limits passed with it; Enforce applies them
 * without a new picture. Results are read from the names left in the folder, the captured log and
 * the ledger's totals.
 */
#include "retention/camera_retention.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/clock.h"
#include "tests/support/log_capture.h"

namespace qb::retention {
namespace {

using settings::RetentionSettings;

// In seconds, the unit in which the manual clock is set and advanced.
constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kStart = 1'800'000'000;
constexpr qint64 kKiB = 1024;

QStringList JpegsIn(const QString& folder) {
    // Sorted by name, so the result can be compared with a literal list. Files with another ending
    // do not show up here and need their own check.
    return QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
}

class CameraRetentionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Pictures()));
    }

    QString Pictures() const { return dir.filePath("pictures"); }
    QString PathOf(const QString& name) const { return Pictures() + "/" + name; }

    // The camera writes the image, then tells retention.
    void Save(const QString& name, qint64 bytes, const RetentionSettings& limits) {
        Write(name, bytes);
        retention.OnSaved(PathOf(name), limits);
    }
    // Leaves retention uninformed, so a file written only this way is not one of the camera's.
    // Writing to an existing name truncates it first.
    void Write(const QString& name, qint64 bytes) {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'j'));
    }

    // The order of these members matters: the ledger's path comes from dir, and retention is built
    // from the ledger and the clock. Destruction runs the other way, so retention goes before what
    // it refers to.
    QTemporaryDir dir;
    core::ManualClock clock{kStart};
    Ledger ledger{dir.filePath("state/quillbeam/ledger.sqlite")};
    std::function<int(const QString&)> removeHook;
    CameraRetention retention{ledger, clock, "http://cam/video.mjpg", "cam",
                              [this](const QString& path) {
                                  // Looked up at each deletion and not at construction, so a test
                                  // can set or clear the hook midway. The result is 0 for success
                                  // or an errno value.
                                  if (removeHook)
                                      return removeHook(path);
                                  return QFile::remove(path) ? 0 : ENOENT;
                              }};
};

// One row of the table below; kept must be in name order to match JpegsIn.
struct LimitCase {
    const char* what;
    RetentionSettings limits;
    QStringList kept;
};

TEST_F(CameraRetentionTest, DaysMegabytesAndBothKeepTheNewestOfItsOwnImages) {
    // Six images of 300 KiB make 1800 KiB, which fits in two megabytes. One megabyte holds three
    // of them (900 KiB) but not four (1200 KiB). With both limits set, the stricter one decides.
    const LimitCase cases[] = {
        {"nothing set keeps all", {}, {"d0.jpg", "d1.jpg", "d2.jpg", "d3.jpg", "d4.jpg", "d5.jpg"}},
        {"three days", {.keepDays = 3}, {"d3.jpg", "d4.jpg", "d5.jpg"}},
        {"one megabyte", {.keepMegabytes = 1}, {"d3.jpg", "d4.jpg", "d5.jpg"}},
        {"two megabytes",
         {.keepMegabytes = 2},
         {"d0.jpg", "d1.jpg", "d2.jpg", "d3.jpg", "d4.jpg", "d5.jpg"}},
        {"days win", {.keepDays = 2, .keepMegabytes = 2}, {"d4.jpg", "d5.jpg"}},
        {"size wins", {.keepDays = 5, .keepMegabytes = 1}, {"d3.jpg", "d4.jpg", "d5.jpg"}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the folder and the clock are reset between cases. The ledger stays the same object,
        // and the same six names are saved into it again.
        QDir(Pictures()).removeRecursively();
        QDir().mkpath(Pictures());
        clock.Set(kStart);
        // One image of 300 KiB a day; the last one saved now.
        for (int day = 0; day < 6; ++day) {
            Save(QString("d%1.jpg").arg(day), 300 * kKiB, c.limits);
            clock.Advance(kDay);
        }
        // The loop ends at day 6, so this gives day 5 plus 60 seconds. With keepDays = 3, d2 is 3
        // days and 60 seconds old and goes, while d3 is a day younger and stays.
        clock.Advance(-kDay + 60); // so that no image is exactly N days old
        retention.Enforce(c.limits);
        EXPECT_EQ(JpegsIn(Pictures()), c.kept);
    }
}

TEST_F(CameraRetentionTest, EachDeletionIsOneLogLine) {
    test::LogCapture log;
    const RetentionSettings limits{.keepDays = 1};
    Save("a.jpg", 10, limits);
    Save("b.jpg", 10, limits);
    clock.Advance(2 * kDay);
    // Saving c is enough to delete a and b, both two days old by now; no call to Enforce is
    // needed.
    Save("c.jpg", 10, limits);
    EXPECT_EQ(JpegsIn(Pictures()), QStringList{"c.jpg"});
    const QStringList lines = log.Matching("quillbeam.retention", "deleted");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(PathOf("a.jpg"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("older than 1 days")) << lines[0].toStdString();
}

TEST_F(CameraRetentionTest, LookAlikeFilesInASharedFolderAreNeverTouched) {
    // The user's own files, named as the camera names its images and older
    // than any of them.
    for (const char* name : {"cam-0001.jpg", "cam-0002.jpg", "cam-0003.jpg.keep"})
        Write(name, 500 * kKiB);
    clock.Advance(30 * kDay);
    const RetentionSettings limits{.keepDays = 1, .keepMegabytes = 1};
    // Saved a quarter of a day apart, 400 KiB each: two fit in a megabyte (800 KiB), three do not
    // (1200 KiB), so 0008 and 0009 remain. The user's files hold 1500 KiB, so counting them would
    // use up the limit before the camera's first image.
    for (int i = 4; i < 10; ++i) {
        Save(QString("cam-%1.jpg").arg(i, 4, 10, QChar('0')), 400 * kKiB, limits);
        clock.Advance(kDay / 4);
    }
    EXPECT_EQ(JpegsIn(Pictures()),
              (QStringList{"cam-0001.jpg", "cam-0002.jpg", "cam-0008.jpg", "cam-0009.jpg"}));
    EXPECT_TRUE(QFile::exists(PathOf("cam-0003.jpg.keep")));
}

TEST_F(CameraRetentionTest, AFileChangedSinceItWasSavedIsKeptAndForgotten) {
    test::LogCapture log;
    const RetentionSettings limits{.keepDays = 1};
    Save("replaced.jpg", 100, limits);
    Save("touched.jpg", 100, limits);
    Save("plain.jpg", 100, limits);
    Write("replaced.jpg", 120); // another picture of the user's under that name
    // Keeps the size at 100 bytes and changes only the modification time; UTIME_OMIT leaves the
    // access time as it is. The file must count as changed on that alone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {kStart - 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(PathOf("touched.jpg")).constData(), times, 0),
              0);
    clock.Advance(3 * kDay);
    retention.Enforce(limits);
    EXPECT_EQ(JpegsIn(Pictures()), (QStringList{"replaced.jpg", "touched.jpg"}));
    EXPECT_EQ(log.Matching("quillbeam.retention", "changed since it was saved").size(), 2);
    // Forgotten: neither counts against the size limit nor is looked at again.
    EXPECT_EQ(ledger.TotalBytes("http://cam/video.mjpg"), 0);
}

TEST_F(CameraRetentionTest, NothingIsDeletedForAClockThatJumpedBack) {
    test::LogCapture log;
    Save("a.jpg", 10, {});
    clock.Advance(10 * kDay);
    Save("ahead.jpg", 10, {}); // saved while the clock was ten days ahead
    clock.Set(kStart + kDay);  // then put right
    const RetentionSettings limits{.keepDays = 2};
    Save("c.jpg", 10, limits);
    clock.Set(kStart + 5 * kDay);
    // At day 5, a is five days old and c four, both past the limit of two, but ahead.jpg carries
    // day 10.
    retention.Enforce(limits);
    // By this clock "a" and "c" are old, but the clock has been seen later
    // than it reads now: which reading is right cannot be told.
    EXPECT_EQ(JpegsIn(Pictures()), (QStringList{"a.jpg", "ahead.jpg", "c.jpg"}));
    // Both the save of c and the call to Enforce ran with the clock behind, yet the warning
    // appears once.
    EXPECT_EQ(log.Matching("quillbeam.retention", "earlier than its newest image").size(), 1);
    EXPECT_TRUE(log.Matching("quillbeam.retention", ": deleted ").isEmpty());
    // Once the clock passes the newest image, age counts again.
    clock.Set(kStart + 11 * kDay);
    retention.Enforce(limits);
    // At day 11, a and c are eleven and ten days old, ahead.jpg only one.
    EXPECT_EQ(JpegsIn(Pictures()), QStringList{"ahead.jpg"});
}

TEST_F(CameraRetentionTest, AFailedDeletionIsLoggedOnceAndTriedAgain) {
    test::LogCapture log;
    const RetentionSettings limits{.keepDays = 1};
    Save("stuck.jpg", 10, limits);
    clock.Advance(2 * kDay);
    int tries = 0;
    // Reports a refusal without touching the file, so stuck.jpg is still there and due at the next
    // save.
    removeHook = [&](const QString&) {
        ++tries;
        return EACCES;
    };
    Save("b.jpg", 10, limits);
    Save("c.jpg", 10, limits);
    // One try for the save of b and one for the save of c. Both of those are new by this clock, so
    // only stuck.jpg is ever due.
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(log.Matching("quillbeam.retention", "cannot delete").size(), 1);
    removeHook = nullptr;
    Save("d.jpg", 10, limits);
    EXPECT_EQ(JpegsIn(Pictures()), (QStringList{"b.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(CameraRetentionTest, WithTimeLapseOnADaysStillsWaitForTheirFilm) {
    const RetentionSettings limits{.keepDays = 1, .timeLapse = 1};
    Save("day1-a.jpg", 10, limits);
    Save("day1-b.jpg", 10, limits);
    clock.Advance(3 * kDay);
    Save("day4.jpg", 10, limits);
    // The two stills from the first day are three days old under a limit of one, and are held back
    // only because their day has no film yet.
    EXPECT_EQ(JpegsIn(Pictures()).size(), 3);
    // Marks the span of one day from kStart, which covers both held stills; the next Enforce may
    // then delete them by age.
    ledger.SetFilmState("http://cam/video.mjpg", kStart, kStart + kDay, FilmState::Filmed);
    retention.Enforce(limits);
    EXPECT_EQ(JpegsIn(Pictures()), QStringList{"day4.jpg"});
}

TEST_F(CameraRetentionTest, TheImageJustSavedStaysUnderASizeLimitBelowOneImage) {
    const RetentionSettings limits{.keepMegabytes = 1};
    // 1500 KiB is over the megabyte on its own, so the limit cannot be met by any image. The older
    // one still goes, and the newest is spared.
    Save("a.jpg", 1500 * kKiB, limits);
    Save("b.jpg", 1500 * kKiB, limits);
    EXPECT_EQ(JpegsIn(Pictures()), QStringList{"b.jpg"});
}

TEST_F(CameraRetentionTest, OtherCamerasFilesAreNotItsToDelete) {
    // Shares the ledger, the clock and the folder with the fixture's camera and differs in its
    // address and name.
    CameraRetention other{ledger, clock, "http://other/video.mjpg", "other"};
    Write("other.jpg", 10);
    other.OnSaved(PathOf("other.jpg"), {});
    clock.Advance(5 * kDay);
    // other.jpg is five days old here and would fail this one-day limit if the limit reached
    // beyond the camera being saved for.
    Save("mine.jpg", 10, {.keepDays = 1});
    EXPECT_EQ(JpegsIn(Pictures()), (QStringList{"mine.jpg", "other.jpg"}));
}

} // namespace
} // namespace qb::retention
