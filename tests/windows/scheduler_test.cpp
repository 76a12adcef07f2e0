// The capture scheduler, driven by a real simulated camera with a set clock.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "capture/stream_url.h"
#include "platform/media/mjpeg_player.h"
#include "settings/settings_store.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"

using namespace qb;
using namespace qb::settings;
using namespace qb::windows;

namespace {

// Each test gets a fresh camera process and fixture, types into the panel, presses its buttons and
// moves pair.clock by hand. Intervals are therefore counted in clock values and not in real
// waiting time. The clock reads 1000 until a test sets it, which is where the first expected save
// times come from.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(camera.start({"--fps", "30", "--size", "160x120"}))
            << camera.errorText().toStdString();
    }
    // Opens the camera with a save folder, time-stamped names and the given intervals.
    void OpenWith(const QString& saveSeconds, const QString& ftpSeconds = {}) {
        pair.Open(camera.address());
        ASSERT_TRUE(pair.WaitForFrames());
        pair.panel->SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
        pair.panel->SetDlgItemText(IDC_SAVESECONDS, saveSeconds);
        pair.panel->SetDlgItemText(IDC_FTPSECONDS, ftpSeconds);
        // The click puts the clock value into file names, such as image1000.jpg. Without it the
        // name is plain image.jpg, and a second save could not be counted as a second file.
        pair.panel->ClickButton(IDC_APPENDTIME);
    }
    // Reads the folder anew on each call, so it can be polled inside WaitUntil. Sorting by name
    // equals sorting by time while the clock values have the same number of digits.
    QStringList Saved() const {
        return QDir(pair.SaveFolder()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    }

    // Declared before pair so that it is destroyed after it: the viewer is gone before its camera
    // stops.
    test::TestcamProcess camera;
    test::CameraPairFixture pair;
};

} // namespace

TEST_F(SchedulerTest, FirstEventSavesAtOnceThenSavesAreIntervalPlusOneApart) {
    OpenWith("5");
    // Frames have to pass before the emptiness check, or an empty folder would prove nothing about
    // the scheduler.
    pair.LetFramesPass();
    EXPECT_TRUE(Saved().isEmpty()) << "nothing before Save Auto";
    pair.panel->ClickButton(IDC_SAVEAUTO);
    ASSERT_TRUE(test::WaitUntil([&] { return !Saved().isEmpty(); }));
    EXPECT_EQ(Saved(), QStringList{"image1000.jpg"});
    EXPECT_EQ(pair.view->lastSaveTime, 1000);

    pair.clock.set(1005);
    pair.LetFramesPass();
    EXPECT_EQ(Saved().size(), 1) << "5 seconds later is not more than the interval";
    // 1006 - 1000 = 6 is the first difference greater than 5, so a 5 second interval yields saves
    // 6 apart.
    pair.clock.set(1006);
    ASSERT_TRUE(test::WaitUntil([&] { return Saved().size() == 2; }));
    EXPECT_EQ(Saved(), (QStringList{"image1000.jpg", "image1006.jpg"}));
    QImage saved(QDir(pair.SaveFolder()).filePath("image1006.jpg"));
    EXPECT_EQ(saved.size(), QSize(160, 120)) << "the frame at full size";
}

TEST_F(SchedulerTest, IntervalsThatDisableSaving) {
    for (const char* text : {"0", "-3", "abc", ""}) {
        // A new fixture for each text keeps the folder and the last save time of one round out of
        // the next. The camera is shared, and the name needs no time here since no file at all may
        // appear.
        test::CameraPairFixture local;
        local.Open(camera.address());
        ASSERT_TRUE(local.WaitForFrames());
        local.panel->SetDlgItemText(IDC_SAVEFOLDER, local.SaveFolder());
        local.panel->SetDlgItemText(IDC_SAVESECONDS, text);
        local.panel->ClickButton(IDC_SAVEAUTO);
        local.LetFramesPass(5);
        EXPECT_TRUE(QDir(local.SaveFolder()).entryList(QDir::Files).isEmpty()) << text;
        EXPECT_EQ(local.view->lastSaveTime, 0) << text;
    }
}

TEST_F(SchedulerTest, UploadsFollowSavesFilteredByTheirOwnInterval) {
    // No server: the upload returns at once, but its timestamp still moves.
    OpenWith("1", "3");
    // Clicked before Save Auto so that the very first save already finds uploading switched on.
    pair.panel->ClickButton(IDC_FTPAUTO);
    pair.panel->ClickButton(IDC_SAVEAUTO);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastSaveTime == 1000; }));
    EXPECT_EQ(pair.view->lastFtpTime, 1000) << "the first save uploads at once";
    // 2 seconds exceed the save interval of 1 but not the upload interval of 3, so only the save
    // time moves.
    pair.clock.set(1002);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastSaveTime == 1002; }));
    EXPECT_EQ(pair.view->lastFtpTime, 1000);
    // The upload interval counts from the last upload: 1004 - 1000 = 4 is more than 3, although
    // the last save was at 1002.
    pair.clock.set(1004);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastSaveTime == 1004; }));
    EXPECT_EQ(pair.view->lastFtpTime, 1004);
}

TEST_F(SchedulerTest, EmptyFtpIntervalSavesButNeverUploads) {
    OpenWith("1", "");
    pair.panel->ClickButton(IDC_FTPAUTO);
    pair.panel->ClickButton(IDC_SAVEAUTO);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastSaveTime == 1000; }));
    EXPECT_EQ(pair.view->lastFtpTime, 0);
}

TEST_F(SchedulerTest, FtpAutoWithoutSaveAutoDoesNothing) {
    OpenWith("1", "1");
    pair.panel->ClickButton(IDC_FTPAUTO);
    pair.LetFramesPass(5);
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(pair.view->lastFtpTime, 0);
}

TEST_F(SchedulerTest, NoFolderNoNameSkipsWithoutMovingTheTimestamp) {
    OpenWith("1");
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, "");
    pair.panel->ClickButton(IDC_SAVEAUTO);
    pair.LetFramesPass(5);
    EXPECT_EQ(pair.view->lastSaveTime, 0);
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    // The clock still stands at 1000. Had the skipped attempts moved the save time to 1000, the
    // difference would be 0 and this wait would run out.
    ASSERT_TRUE(test::WaitUntil([&] { return !Saved().isEmpty(); }))
        << "saves once a folder is typed";
}

TEST_F(SchedulerTest, ClockSetBackWaitsUntilItPassesTheLastSave) {
    OpenWith("5");
    pair.panel->ClickButton(IDC_SAVEAUTO);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastSaveTime == 1000; }));
    // The difference becomes -3600, which must compare as less than 5; an absolute or unsigned
    // difference would save here.
    pair.clock.set(1000 - 3600);
    pair.LetFramesPass(5);
    EXPECT_EQ(Saved().size(), 1);
    pair.clock.set(1006);
    ASSERT_TRUE(test::WaitUntil([&] { return Saved().size() == 2; }));
}

TEST_F(SchedulerTest, RestoredFtpAutoUploadsOnlyAfterItIsClicked) {
    {
        CameraSettings stored;
        stored.cameraUrl = capture::StreamUrlFor(camera.address());
        stored.autoFtp = 1;
        stored.ftpSeconds = "1";
        stored.saveSeconds = "1";
        stored.saveFolder = pair.SaveFolder();
        SaveSettings(*pair.store, stored);
    }
    pair.Open(camera.address());
    ASSERT_TRUE(pair.WaitForFrames());
    EXPECT_EQ(pair.panel->settings.autoFtp, 1);
    EXPECT_FALSE(pair.view->autoFtp) << "the box shows it, the live view does not follow";
    pair.panel->ClickButton(IDC_SAVEAUTO);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastSaveTime == 1000; }));
    EXPECT_EQ(pair.view->lastFtpTime, 0);
    // The restored box already shows on, so it takes two clicks to end at on and have the live
    // view told.
    pair.panel->ClickButton(IDC_FTPAUTO); // off
    pair.panel->ClickButton(IDC_FTPAUTO); // on
    pair.clock.set(1002);
    ASSERT_TRUE(test::WaitUntil([&] { return pair.view->lastFtpTime == 1002; }));
}

TEST(SchedulerGrab, FailedGrabMovesNoTimestamp) {
    test::CameraPairFixture pair;
    pair.Open("127.0.0.1:1"); // nothing answers: no frame to grab
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    pair.panel->SetDlgItemText(IDC_SAVESECONDS, "1");
    pair.panel->ClickButton(IDC_SAVEAUTO);
    // No frame arrives to drive the scheduler, so the tick is emitted by hand, and its results are
    // checked at once without waiting.
    Q_EMIT pair.view->mediaControl->StreamTick();
    EXPECT_EQ(pair.panel->lastSavedPath, pair.SaveFolder() + "/image.jpg") << "the name was made";
    EXPECT_EQ(pair.view->lastSaveTime, 0);
    EXPECT_TRUE(QDir(pair.SaveFolder()).entryList(QDir::Files).isEmpty());
}
