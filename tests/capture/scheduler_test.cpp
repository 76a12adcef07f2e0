// The capture scheduler of one camera, with no windows: a set clock, frames
// from a test picture, files in a temporary folder.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/camera.h"
#include "capture/capture_schedule.h"
#include "capture/settings_editor.h"
#include "platform/core/clock.h"
#include "platform/registry/store.h"
#include "retention/ledger.h"
#include "tests/support/camera_scene.h"
#include "tests/support/log_capture.h"
#include "tests/support/still_frames.h"

namespace qb::capture {
namespace {

// Runs a real Camera whose time, frames and settings are under the test's control. Tests call
// OnStreamTick themselves where a running stream would, then look at the folder, the schedule's
// timestamps and the log.
class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const auto frame = test::FrameOf(test::CameraJpeg(picture), {160, 120});
        // A frame that is there but holds no picture, which is another failure than having no
        // frame at all.
        const auto unreadable = test::FrameOf(QByteArray(64, 'x'), {160, 120});
        // The flags are read at each grab, so a test can switch them between two ticks. The
        // factory has to be in services before the camera is made from them.
        services.makeReceiver = test::StillFramesFrom(
            [this, frame, unreadable]() -> std::shared_ptr<const media::Frame> {
                ++grabs;
                if (!frameAvailable)
                    return nullptr;
                if (badFrame)
                    return unreadable;
                return frame;
            });
        camera = std::make_unique<Camera>(services);
        camera->Open(QStringLiteral("camera.example"), text::LOGFONTA{});
        camera->StartStream();
    }
    // Save folder, time-stamped names and the given intervals, as the panel would read them.
    void SetUpWith(const QString& saveSeconds, const QString& ftpSeconds = {}) {
        // The intervals are texts, as typed in the panel. With appendTime on, the clock's seconds
        // go into the name, so a save at 1000 gives image1000.jpg. The auto switches are left
        // alone, so this can be called before or after setting them.
        Edit([&](settings::CameraSettings& record) {
            record.saveFolder = folder.path();
            record.saveSeconds = saveSeconds;
            record.ftpSeconds = ftpSeconds;
            record.appendTime = 1;
        });
    }
    void Edit(const std::function<void(settings::CameraSettings&)>& change) {
        test::EditSettings(*camera, change);
    }
    void SetAutoSave(bool on) {
        Edit([on](settings::CameraSettings& record) { record.autoSave = on; });
    }
    void SetAutoFtp(bool on) {
        Edit([on](settings::CameraSettings& record) { record.autoFtp = on; });
    }
    QStringList Saved() const {
        return QDir(folder.path()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    }
    // Stays 0 until a save has succeeded.
    std::int64_t LastSave() const { return camera->Schedule().lastSaveTime; }
    std::int64_t LastUpload() const { return camera->Schedule().lastFtpTime; }

    QTemporaryDir folder;
    QTemporaryDir storeFolder;
    // The clock, the store and services are declared before the camera, so they exist when it is
    // made and outlive it.
    core::ManualClock clock{1000};
    registry::Store store{storeFolder.filePath("registry.sqlite")};
    CameraServices services{clock, store};
    std::unique_ptr<Camera> camera;
    int grabs = 0;
    bool frameAvailable = true;
    bool badFrame = false;
};

// The elapsed time must be greater than the interval: with 5 seconds, 1005 - 1000 is not enough
// and 1006 - 1000 is. A last time of 0 makes the first save due at once. Intervals of 0 or below
// are not due however much time has passed, and neither is a clock that was set back.
TEST(CaptureSchedule, DueOnlyWhenMoreThanTheIntervalHasPassed) {
    struct Case {
        std::int64_t last, now;
        std::int32_t interval;
        bool due;
    } cases[] = {
        {0, 1000, 5, true},     {1000, 1005, 5, false},  {1000, 1006, 5, true},
        {1000, 1006, 0, false}, {1000, 9999, -3, false}, {1000, 1000 - 3600, 5, false},
    };
    for (const Case& c : cases) {
        CaptureSchedule schedule{c.last, c.last};
        EXPECT_EQ(schedule.SaveDue(c.now, c.interval), c.due) << c.last << " " << c.now;
        EXPECT_EQ(schedule.UploadDue(c.now, c.interval), c.due) << c.last << " " << c.now;
    }
}

// Due means more than the interval, so with whole seconds an interval of 5 gives saves 6 seconds
// apart: 1000, then 1006.
TEST_F(SchedulerTest, FirstEventSavesAtOnceThenSavesAreIntervalPlusOneApart) {
    SetUpWith("5");
    camera->OnStreamTick();
    EXPECT_TRUE(Saved().isEmpty()) << "nothing before Save Auto";
    SetAutoSave(true);
    camera->OnStreamTick();
    EXPECT_EQ(Saved(), QStringList{"image1000.jpg"});
    EXPECT_EQ(LastSave(), 1000);

    clock.Set(1005);
    camera->OnStreamTick();
    EXPECT_EQ(Saved().size(), 1) << "5 seconds later is not more than the interval";
    clock.Set(1006);
    camera->OnStreamTick();
    EXPECT_EQ(Saved(), (QStringList{"image1000.jpg", "image1006.jpg"}));
    QImage saved(QDir(folder.path()).filePath("image1006.jpg"));
    EXPECT_EQ(saved.size(), QSize(160, 120)) << "the frame at full size";
}

// A panel where a longer interval has just been typed.
class TypedInterval : public SettingsEditor {
public:
    // Starts from the current settings and replaces only the interval, so everything else the
    // camera reads back stays the same.
    settings::CameraSettings ShownSettings(const settings::CameraSettings& current) override {
        settings::CameraSettings shown = current;
        shown.saveSeconds = QStringLiteral("100");
        return shown;
    }
};

// At 1006 six seconds have passed, more than the old interval of 5, so that tick still saves
// although it also reads the new value. At 1012 again six have passed, but now they are measured
// against 100.
TEST_F(SchedulerTest, ASaveDueWhenALongerIntervalIsTypedIsStillMade) {
    SetUpWith("5");
    SetAutoSave(true);
    camera->OnStreamTick();
    ASSERT_EQ(LastSave(), 1000);

    TypedInterval panel;
    camera->SetEditor(&panel);
    clock.Set(1006);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1006) << "the tick that reads the panel saves as it would have";
    EXPECT_EQ(camera->SaveInterval(), 100);
    clock.Set(1012);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1006) << "the typed interval holds from then on";
    // The panel is a local object and the camera belongs to the fixture, so it must be detached
    // before the test returns.
    camera->SetEditor(nullptr);
}

// With a last save of 0 any working interval would be due at once, so the missing files come from
// the texts themselves. The count of 0 grabs shows that no frame is even asked for.
TEST_F(SchedulerTest, IntervalsThatDisableSaving) {
    SetAutoSave(true);
    for (const char* text : {"0", "-3", "abc", ""}) {
        SetUpWith(text);
        camera->OnStreamTick();
        EXPECT_TRUE(Saved().isEmpty()) << text;
        EXPECT_EQ(LastSave(), 0) << text;
    }
    EXPECT_EQ(grabs, 0);
}

// Only a tick that saves can upload. The saves fall on 1000, 1002 and 1004; with an upload
// interval of 3 the second comes 2 seconds after the last upload and is passed over, and the third
// comes 4 seconds after it and goes.
TEST_F(SchedulerTest, UploadsFollowSavesFilteredByTheirOwnInterval) {
    // No server: the upload returns at once, but its timestamp still moves.
    SetUpWith("1", "3");
    SetAutoFtp(true);
    SetAutoSave(true);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1000);
    EXPECT_EQ(LastUpload(), 1000) << "the first save uploads at once";
    clock.Set(1002);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1002);
    EXPECT_EQ(LastUpload(), 1000);
    clock.Set(1004);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1004);
    EXPECT_EQ(LastUpload(), 1004);
}

// An empty upload interval stops the uploads but has no effect on the saves.
TEST_F(SchedulerTest, EmptyFtpIntervalSavesButNeverUploads) {
    SetUpWith("1", "");
    SetAutoFtp(true);
    SetAutoSave(true);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1000);
    EXPECT_EQ(LastUpload(), 0);
}

// Uploads hang on automatic saves, so the upload switch alone causes neither a file nor a new
// timestamp.
TEST_F(SchedulerTest, FtpAutoWithoutSaveAutoDoesNothing) {
    SetUpWith("1", "1");
    SetAutoFtp(true);
    camera->OnStreamTick();
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(LastUpload(), 0);
}

TEST_F(SchedulerTest, NoFolderNoNameSkipsWithoutMovingTheTimestamp) {
    SetUpWith("1");
    Edit([](settings::CameraSettings& record) { record.saveFolder.clear(); });
    SetAutoSave(true);
    camera->OnStreamTick();
    // As the timestamp has not moved, the save is still due, and the next tick makes it without
    // the clock advancing.
    EXPECT_EQ(LastSave(), 0);
    Edit([&](settings::CameraSettings& record) { record.saveFolder = folder.path(); });
    camera->OnStreamTick();
    EXPECT_FALSE(Saved().isEmpty()) << "saves once a folder is typed";
}

// At 1000 - 3600 the elapsed time is -3600, which is not more than 5, so nothing is saved until
// the clock reads 1006, more than 5 past the last save.
TEST_F(SchedulerTest, ClockSetBackWaitsUntilItPassesTheLastSave) {
    SetUpWith("5");
    SetAutoSave(true);
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1000);
    clock.Set(1000 - 3600);
    camera->OnStreamTick();
    EXPECT_EQ(Saved().size(), 1);
    clock.Set(1006);
    camera->OnStreamTick();
    EXPECT_EQ(Saved().size(), 2);
}

// The name is settled before the frame is fetched, and the timestamp moves only after a successful
// save. That order is why the path is known after the failure and why a retry works at the same
// clock time.
TEST_F(SchedulerTest, FailedGrabMovesNoTimestamp) {
    frameAvailable = false;
    SetUpWith("1");
    Edit([&](settings::CameraSettings& record) { record.appendTime = 0; });
    SetAutoSave(true);
    camera->OnStreamTick();
    EXPECT_EQ(camera->LastSavedPath(), folder.path() + "/image.jpg") << "the name was made";
    EXPECT_EQ(LastSave(), 0);
    EXPECT_TRUE(Saved().isEmpty());
    frameAvailable = true;
    camera->OnStreamTick();
    EXPECT_EQ(LastSave(), 1000) << "the next event tries again";
}

TEST_F(SchedulerTest, ASaveThatFailsLeavesOneLineSayingWhy) {
    SetAutoSave(true);
    const struct {
        QString folder;
        bool frame;
        const char* why;
    } cases[] = {
        {folder.filePath("missing"), true, "does not exist"},
        {folder.path(), false, "not a picture"},
    };
    for (const auto& c : cases) {
        // Sets the good folder again, so the case's own folder has to be put in after it.
        SetUpWith("1");
        Edit([&](settings::CameraSettings& record) { record.saveFolder = c.folder; });
        frameAvailable = true;
        // Only the content is bad in the second case; a frame does arrive, so this tests the check
        // of the picture and not the failed grab.
        badFrame = !c.frame;
        clock.Advance(5);
        test::LogCapture log;
        camera->OnStreamTick();
        const QStringList lines = log.Matching("quillbeam.capture", c.why);
        EXPECT_EQ(lines.size(), 1) << c.why << "\n" << log.All().toStdString();
    }
}

// Saves by hand, without Save Auto or an interval. Each reason has to appear in one log line and
// word for word in the status line.
TEST_F(SchedulerTest, ASaveCurrentImageThatWritesNothingSaysWhyInTheLogAndTheStatus) {
    // The time is built from local date and time, so the 14:02:05 expected in the status does not
    // depend on the machine's time zone.
    clock.Set(QDateTime(QDate(2026, 12, 16), QTime(14, 2, 5)).toSecsSinceEpoch());
    EXPECT_EQ(camera->Status().Line(), "") << "nothing to tell before the first save";
    const QString missing = folder.filePath("gone");
    const struct {
        const char* what;
        QString folder;
        // 300 letters and ".jpg" make the 304 bytes named in the message.
        QString name;
        bool frame;
        QString why;
    } cases[] = {
        // First: with no folder, a camera that saved before saves to its last file again.
        {"no folder", "", "door", true, "no save folder is set"},
        {"a missing folder", missing, "door", true, "the folder " + missing + " does not exist"},
        {"a name the file system refuses", folder.path(), QString(300, 'n'), true,
         "the file name is 304 bytes long, more than the 255 the file system allows"},
        {"no picture yet", folder.path(), "door", false, "no picture has come from the camera"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Edit([&](settings::CameraSettings& record) { record.saveFolder = c.folder; });
        Edit([&](settings::CameraSettings& record) { record.fileName = c.name; });
        frameAvailable = c.frame;
        test::LogCapture log;
        camera->SaveCurrentImage();
        EXPECT_EQ(log.Matching("quillbeam.capture", c.why).size(), 1) << log.All().toStdString();
        EXPECT_EQ(camera->Status().Line(), "not saved 14:02:05: " + c.why);
    }
    EXPECT_TRUE(Saved().isEmpty());
    Edit([&](settings::CameraSettings& record) { record.fileName = "door"; });
    frameAvailable = true;
    // Two seconds on, so 14:02:07 in the status can only come from this save.
    clock.Advance(2);
    test::LogCapture log;
    camera->SaveCurrentImage();
    EXPECT_EQ(Saved(), QStringList{"door.jpg"});
    EXPECT_EQ(camera->Status().Line(), "saved 14:02:07 door.jpg");
    const QStringList lines = log.Matching("quillbeam.capture", folder.filePath("door.jpg"));
    ASSERT_EQ(lines.size(), 1) << log.All().toStdString();
    // Read from the finished file, so the logged number of bytes is checked against what is really
    // on the disk.
    const qint64 size = QFileInfo(folder.filePath("door.jpg")).size();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral(": saved %1/door.jpg (%2 bytes) in ").arg(folder.path()).arg(size)))
        << lines[0].toStdString();
}

// Folder, interval and switch would all allow a save; being closed is what stops it, before a
// frame is asked for.
TEST_F(SchedulerTest, AClosedCameraSavesNothing) {
    SetUpWith("1");
    SetAutoSave(true);
    camera->Close();
    camera->OnStreamTick();
    EXPECT_EQ(grabs, 0);
    EXPECT_EQ(LastSave(), 0);
}

} // namespace
} // namespace qb::capture

namespace qb::capture {
namespace {

// The password in the camera's address must show as "***" in the log, while user, host and port
// stay readable. The summary of a day is written by the first tick of the next one.
TEST_F(SchedulerTest, LogLinesNameTheCameraBrieflyAndEachDayEndsWithASummary) {
    // Ten seconds before midnight in local time. The saves fall on 23:59:50 and 23:59:52 and the
    // failed one on 23:59:53, so all three count for the 30th.
    clock.Set(QDateTime(QDate(2026, 12, 30), QTime(23, 59, 50)).toSecsSinceEpoch());
    camera = std::make_unique<Camera>(services);
    camera->Open(QStringLiteral("viewer:pw@door.example:8080"), text::LOGFONTA{});
    camera->StartStream();
    SetUpWith("1");
    SetAutoSave(true);
    test::LogCapture log;
    camera->OnStreamTick();
    clock.Advance(2);
    camera->OnStreamTick();
    clock.Advance(1);
    frameAvailable = false; // one that fails
    camera->SaveCurrentImage();
    frameAvailable = true;
    ASSERT_EQ(Saved().size(), 2u);
    const QStringList saves = log.Matching("quillbeam.capture", ": saved ");
    ASSERT_EQ(saves.size(), 2) << log.All().toStdString();
    EXPECT_TRUE(saves[0].contains("camera viewer:***@door.example:8080: saved "))
        << saves[0].toStdString();
    EXPECT_TRUE(log.Matching("quillbeam.capture", "2026-12-30:").isEmpty()) << "not yet";

    clock.Set(QDateTime(QDate(2026, 12, 31), QTime(0, 0, 7)).toSecsSinceEpoch());
    // This tick is also due to save, but that image belongs to the new day: the summary says 2 and
    // not 3.
    camera->OnStreamTick();
    const QStringList summary = log.Matching("quillbeam.capture", "2026-12-30:");
    ASSERT_EQ(summary.size(), 1) << log.All().toStdString();
    EXPECT_TRUE(summary[0].contains("saved 2 images")) << summary[0].toStdString();
    EXPECT_TRUE(summary[0].contains("1 not saved")) << summary[0].toStdString();
    EXPECT_TRUE(summary[0].contains("uploaded 0, 0 failed")) << summary[0].toStdString();
    EXPECT_TRUE(summary[0].contains("free in " + folder.path())) << summary[0].toStdString();
    clock.Advance(60);
    camera->OnStreamTick();
    EXPECT_EQ(log.Matching("quillbeam.capture", "2026-12-30:").size(), 1) << "once a day";
}

} // namespace
} // namespace qb::capture

namespace qb::capture {
namespace {

// With the program's ledger, a camera deletes its own images past its limit
// as it saves, and nothing else in the folder.
TEST_F(SchedulerTest, ACameraWithALedgerKeepsItsImagesWithinItsDays) {
    QTemporaryDir stateFolder;
    retention::Ledger ledger(stateFolder.filePath("ledger.sqlite"));
    // Has to be set before the camera is made, which is why the fixture's own camera is replaced
    // here.
    services.ledger = &ledger;
    camera = std::make_unique<Camera>(services);
    camera->Open(QStringLiteral("camera.example"), text::LOGFONTA{});
    camera->StartStream();
    SetUpWith("1");
    Edit([](settings::CameraSettings& record) { record.retention.keepDays = 1; });
    const QString mine = folder.filePath("image1000.jpg");
    // Its name has the form the camera uses, but it is not in the ledger. Deleting by name alone
    // would remove it.
    const QString theirs = folder.filePath("image999.jpg"); // looks like one, saved by someone else
    {
        QFile other(theirs);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("\xff\xd8 someone else's picture \xff\xd9");
    }
    SetAutoSave(true);
    camera->OnStreamTick();
    ASSERT_TRUE(QFile::exists(mine));
    // 172800 seconds on, the first image is two days old against a limit of one. The tick that
    // follows saves image173800.jpg and removes image1000.jpg, which leaves the new image and the
    // foreign file.
    clock.Advance(2 * 86400);
    camera->OnStreamTick();
    EXPECT_FALSE(QFile::exists(mine)) << "older than a day";
    EXPECT_TRUE(QFile::exists(theirs)) << "never the user's own files";
    EXPECT_EQ(Saved().size(), 2) << "the new one and the user's";
}

} // namespace
} // namespace qb::capture
