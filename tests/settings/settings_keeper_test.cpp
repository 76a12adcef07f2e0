// Settings saved while another program holds the settings file's lock: kept,
// written once the lock is gone, and at the end of the run written within one
// bound or left in a recovery file that quillbeam-reg imports.
#include "settings/settings_keeper.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/settings/numbered_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/store_locker.h"
#include "tests/support/wait_until.h"

namespace qb::settings {
namespace {

using fixtures::NumberedSettings;
using ::testing::HasSubstr;

constexpr auto kRetrySoon = std::chrono::milliseconds(50);

const QStringList kCameras = {
    "http://door.example/axis-cgi/mjpg/video.cgi",
    "http://[::1]:8080/axis-cgi/mjpg/video.cgi", // brackets, as a key line holds them
    "http://yard.example:8080/cams\\yard",       // a backslash makes nested keys
};

class SettingsKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The file exists and holds one camera before the other program takes its lock.
        ASSERT_FALSE(SaveSettings(store, NumberedSettings("http://before.example/", 1)));
        const QString failed = locker.Lock(DbPath());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    QString DbPath() const { return dir.filePath("config/registry.sqlite"); }
    QString StateFolder() const { return dir.filePath("state/quillbeam"); }

    // What a fresh program finds in the file.
    CameraSettings Stored(const QString& url) const {
        registry::Store reader(DbPath());
        CameraSettings loaded;
        loaded.cameraUrl = url;
        LoadSettings(reader, loaded, {});
        return loaded;
    }

    // The longest a call of the keeper held this thread, for the record.
    template <class Call> auto Timed(Call call) {
        QElapsedTimer timer;
        timer.start();
        auto result = call();
        longestMs = std::max(longestMs, timer.elapsed());
        return result;
    }

    void TearDown() override {
        RecordProperty("longest_call_ms", std::to_string(longestMs));
        std::printf("longest call on this thread: %lld ms\n", static_cast<long long>(longestMs));
    }

    QTemporaryDir dir;
    registry::Store store{DbPath()};
    test::StoreLocker locker;
    SettingsKeeper keeper{store, StateFolder(), kRetrySoon};
    qint64 longestMs = 0;
};

TEST_F(SettingsKeeperTest, ASetThatFindsTheFileLockedIsKeptAndWrittenOnceTheLockIsGone) {
    test::LogCapture log;
    QSignalSpy written(&keeper, &SettingsKeeper::keptSetsWritten);
    const SaveOutcome first = Timed([&] { return keeper.Save(NumberedSettings(kCameras[0], 10)); });
    ASSERT_FALSE(first.Saved());
    EXPECT_TRUE(first.tellUser);
    EXPECT_THAT(first.message.toStdString(), HasSubstr(DbPath().toStdString()));
    EXPECT_THAT(first.message.toStdString(), HasSubstr("as soon as it can be written again"));
    const SaveOutcome second =
        Timed([&] { return keeper.Save(NumberedSettings(kCameras[1], 11)); });
    ASSERT_FALSE(second.Saved());
    EXPECT_FALSE(second.tellUser) << "the user is told once a run";
    // The camera opened again meanwhile gets what its panel showed.
    ASSERT_NE(keeper.Find(kCameras[0]), nullptr);
    EXPECT_EQ(*keeper.Find(kCameras[0]), NumberedSettings(kCameras[0], 10));
    // A later save of the same camera replaces the kept one.
    Timed([&] { return keeper.Save(NumberedSettings(kCameras[0], 12)); });

    // Retries while the lock is held keep everything.
    test::WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(keeper.HasKept());

    locker.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return !keeper.HasKept(); }, 10000));
    EXPECT_EQ(Stored(kCameras[0]), NumberedSettings(kCameras[0], 12));
    EXPECT_EQ(Stored(kCameras[1]), NumberedSettings(kCameras[1], 11));
    EXPECT_EQ(keeper.Find(kCameras[0]), nullptr);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(log.Matching("quillbeam.settings", "after all").size(), 2) << log.All().toStdString();
    EXPECT_FALSE(QFileInfo::exists(StateFolder())) << "no recovery file was needed";
}

TEST_F(SettingsKeeperTest, TheEndOfTheRunLeavesWhatItCannotWriteInAFileThatImportTakes) {
    test::LogCapture log;
    for (int n = 0; n < kCameras.size(); ++n)
        keeper.Keep(NumberedSettings(kCameras[n], 20 + n));
    const FinalOutcome end =
        Timed([&] { return keeper.WriteAllWithin(std::chrono::milliseconds(300)); });
    EXPECT_TRUE(end.written.isEmpty());
    EXPECT_EQ(end.notWritten.size(), kCameras.size());
    ASSERT_FALSE(end.recoveryFile.isEmpty()) << end.message.toStdString();
    EXPECT_EQ(QFileInfo(end.recoveryFile).path(), StateFolder());
    EXPECT_EQ(QFileInfo(end.recoveryFile).permissions() & 0x0077, 0) << "private to the user";
    EXPECT_THAT(end.message.toStdString(),
                HasSubstr("quillbeam-reg import " + end.recoveryFile.toStdString()));
    EXPECT_EQ(log.Matching("quillbeam.settings", end.recoveryFile).size(), 1)
        << log.All().toStdString();

    // Once the other program is done, the file brings every set back.
    locker.Release();
    QProcess import;
    import.start(QStringLiteral(QB_REG_TOOL),
                 {QStringLiteral("--db"), DbPath(), QStringLiteral("import"), end.recoveryFile});
    ASSERT_TRUE(import.waitForFinished(30000));
    ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    for (int n = 0; n < kCameras.size(); ++n)
        EXPECT_EQ(Stored(kCameras[n]), NumberedSettings(kCameras[n], 20 + n)) << n;
    EXPECT_EQ(Stored("http://before.example/"), NumberedSettings("http://before.example/", 1));
}

TEST_F(SettingsKeeperTest, TheEndOfTheRunWaitsForALockThatGoesWithinItsBound) {
    locker.Release();
    ASSERT_TRUE(locker.Lock(DbPath(), std::chrono::milliseconds(300)).isEmpty());
    keeper.Keep(NumberedSettings(kCameras[0], 30));
    keeper.Keep(NumberedSettings(kCameras[1], 31));
    const FinalOutcome end = keeper.WriteAllWithin(std::chrono::seconds(10));
    EXPECT_EQ(end.written.size(), 2);
    EXPECT_TRUE(end.notWritten.isEmpty());
    EXPECT_TRUE(end.recoveryFile.isEmpty());
    EXPECT_TRUE(end.message.isEmpty());
    EXPECT_EQ(Stored(kCameras[1]), NumberedSettings(kCameras[1], 31));
    EXPECT_EQ(store.LockWait(), registry::kShortLockWait) << "the short wait is back";
}

} // namespace
} // namespace qb::settings
