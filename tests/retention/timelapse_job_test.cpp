/*
 * Runs the time-lapse job on a clock set by hand and checks the film it makes from a day's stills.
 * Stills go in through CameraRetention, which shares one Ledger and one clock with the job, so the
 * job finds what retention recorded. Tick decides by the clock whether a film is due, and Finish
 * has to return before a test looks at the result. Film names, retries and the deletion of stills
 * already filmed are checked as well.
 */
#include "retention/timelapse_job.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "retention/camera_retention.h"
#include "tests/platform/video/ffprobe.h"
#include "tests/support/log_capture.h"

namespace qb::retention {
namespace {

const QString kCamera = "http://cam/video.mjpg";
// 2026-12-16 00:00:00 UTC
constexpr std::int64_t kDayStart = 1797379200;
constexpr std::int64_t kDay = 24 * 60 * 60;

// Separators left hanging go with the conversions: "door-%Y%m%d-%H%M%S" shrinks to "door" and
// "yard/%H" to "yard". A name with nothing left becomes "image".
TEST(FilmName, IsTheStemWithoutTimeConversionsAndTheDay) {
    const QDate day(2026, 12, 16);
    EXPECT_EQ(FilmName("door", day), "door-20261216.mp4");
    EXPECT_EQ(FilmName("door-%Y%m%d-%H%M%S", day), "door-20261216.mp4");
    EXPECT_EQ(FilmName("yard/%H", day), "yard-20261216.mp4");
    EXPECT_EQ(FilmName("", day), "image-20261216.mp4");
    EXPECT_EQ(FilmName("%H%M", day), "image-20261216.mp4");
}

class TimeLapseJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Folder()));
        settings.saveFolder = Folder();
        settings.fileName = "door-%H%M%S";
        settings.retention.timeLapse = 1;
        settings.retention.timeLapseFps = 5;
    }
    QString Folder() const { return dir.filePath("pictures"); }
    // The camera saves a still at the clock's time.
    void Save(const QString& name, std::int64_t at) {
        // OnSaved is given no time, so the clock has to be set before it is called.
        clock.Set(at);
        QImage image(80, 60, QImage::Format_RGB32);
        // Red is the time modulo 200, so neighbouring stills differ: saves a minute apart from
        // 01:00 get 0, 60, 120, 180, 40.
        image.fill(QColor(int(at % 200), 80, 120));
        const QString path = Folder() + "/" + name;
        ASSERT_TRUE(image.save(path, "JPEG"));
        retention.OnSaved(path, settings.retention);
    }

    // The order matters: the ledger lies in dir, and retention and job are built from the ledger
    // and the clock. Destruction runs backwards, so the folder goes last.
    QTemporaryDir dir;
    core::ManualClock clock{kDayStart};
    Ledger ledger{dir.filePath("state/ledger.sqlite")};
    CameraRetention retention{ledger, clock, kCamera, "cam"};
    // With UTC the job's day starts at kDayStart whatever zone the machine is in.
    TimeLapseJob job{ledger, clock, kCamera, "cam", QTimeZone::utc()};
    settings::CameraSettings settings;
};

TEST_F(TimeLapseJobTest, AfterMidnightTheDaysStillsBecomeItsFilm) {
    for (int i = 0; i < 20; ++i)
        Save(QString("s%1.jpg").arg(i, 2, 10, QChar('0')), kDayStart + 3600 + i * 60);
    {
        // Overwritten after it was recorded, so the ledger still lists it while the picture can no
        // longer be decoded.
        QFile damaged(Folder() + "/s05.jpg");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("\xff\xd8 gone");
    }
    clock.Set(kDayStart + kDay - 1);
    job.Tick(settings);
    EXPECT_FALSE(job.Running()); // the day is not over

    Save("next-day.jpg", kDayStart + kDay + 10);
    test::LogCapture log;
    clock.Set(kDayStart + kDay + 70);
    job.Tick(settings);
    ASSERT_TRUE(job.Running());
    job.Finish();

    const QString film = Folder() + "/door-20261216.mp4";
    const test::FilmProbe probe = test::ProbeFilm(film);
    ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
    // Twenty stills less the damaged one; the still saved ten seconds after midnight belongs to
    // the next film.
    EXPECT_EQ(probe.frames, 19);
    EXPECT_EQ(probe.frameRate, "5/1");
    EXPECT_EQ(probe.width, 80);
    const QStringList lines = log.Matching("quillbeam.retention", "film of 2026-12-16 made");
    ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
    EXPECT_TRUE(lines[0].contains("19 frames at 5 fps, 1 stills skipped"))
        << lines[0].toStdString();

    // Filmed: retention may delete them once they are old enough; the next
    // day's still waits for its own film, and the damaged one is no longer
    // the file that was saved.
    clock.Set(kDayStart + 2 * kDay + 7200);
    // The filmed stills are just over two days old here. next-day.jpg is also past the one day, at
    // about 26 hours, so only its missing film keeps it.
    retention.Enforce({.keepDays = 1, .timeLapse = 1});
    EXPECT_EQ(QDir(Folder()).entryList({"*.jpg"}, QDir::Files),
              (QStringList{"next-day.jpg", "s05.jpg"}));
    EXPECT_TRUE(QFile::exists(film));
}

TEST_F(TimeLapseJobTest, AFileOfTheFilmsNameIsLeftAloneAndNothingIsFilmedWithTimeLapseOff) {
    Save("a.jpg", kDayStart + 100);
    QFile users(Folder() + "/door-20261216.mp4");
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("the user's own");
    users.close();

    clock.Set(kDayStart + 2 * kDay);
    settings::CameraSettings off = settings;
    off.retention.timeLapse = 0;
    job.Tick(off);
    EXPECT_FALSE(job.Running());

    clock.Advance(kDay); // a day missed is made later
    job.Tick(settings);
    job.Finish();
    // The day's plain name is taken by the user's file, so the film gets the suffix -2.
    EXPECT_EQ(test::ProbeFilm(Folder() + "/door-20261216-2.mp4").frames, 1);
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll(), "the user's own");
}

TEST_F(TimeLapseJobTest, AFilmThatCannotBeMadeIsTriedAgainThenGivenUp) {
    Save("a.jpg", kDayStart + 100);
    // The row stays in the ledger, so the day still counts as one to film and the try fails for
    // want of a picture.
    QFile::remove(Folder() + "/a.jpg"); // nothing readable is left of the day
    test::LogCapture log;
    clock.Set(kDayStart + kDay + 10);
    for (int attempt = 0; attempt < TimeLapseJob::kMaxTries; ++attempt) {
        job.Tick(settings);
        ASSERT_TRUE(job.Running()) << attempt;
        job.Finish();
        job.Tick(settings); // within the hour: no new try
        EXPECT_FALSE(job.Running());
        clock.Advance(TimeLapseJob::kRetrySeconds);
    }
    EXPECT_EQ(log.Matching("quillbeam.retention", "tried again in an hour").size(), 2);
    EXPECT_EQ(log.Matching("quillbeam.retention", "given up after 3 tries").size(), 1);
    // The loop has already moved the clock past another retry interval, so it is the giving up
    // that stops this try and not the wait.
    job.Tick(settings);
    EXPECT_FALSE(job.Running());
}

} // namespace
} // namespace qb::retention
