/*
 * Opens a Ledger on files in a temporary folder and checks what is on disk afterwards:
 * permissions, rows that outlive the object, and what becomes of an unsound file at its path. A
 * ledger sits in an inner scope where it has to be closed before its file is reopened, damaged or
 * read as bytes. The damage test also runs a CameraRetention on the new ledger, to show that an
 * image without a row is not deleted.
 */
#include "retention/ledger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "retention/camera_retention.h"
#include "tests/support/log_capture.h"

namespace qb::retention {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
const QString kCamera = "http://cam/video.mjpg";

class LedgerTest : public ::testing::Test {
protected:
    QString LedgerPath() const { return dir.filePath("state/quillbeam/ledger.sqlite"); }
    // The bytes are no real picture; these tests need only a file that StampOf can stamp. The
    // QFile closes on return, so the content is written out before the caller takes the stamp.
    QString Image(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(LedgerTest, IsPrivateToTheUser) {
    Ledger ledger(LedgerPath());
    ASSERT_TRUE(ledger.Usable());
    // Qt reports the owner's bits twice when the owner is the current user, so mode 0600 reads as
    // these four flags. Equality also fails on any group or other bit.
    EXPECT_EQ(QFileInfo(LedgerPath()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(QFileInfo(LedgerPath()).path()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                  QFile::WriteUser | QFile::ExeUser);
}

TEST_F(LedgerTest, KeepsWhatItRecordedAcrossRuns) {
    const QString image = Image("a.jpg");
    {
        // The inner scope closes this ledger, so the one below can know the rows only from disk.
        Ledger ledger(LedgerPath());
        ASSERT_TRUE(ledger.RecordSave(kCamera, image, *StampOf(image), 100, FilmState::Awaiting));
        ASSERT_TRUE(ledger.RecordUpload(kCamera, "ftp.example.org", "pics", "a.jpg", 100));
        // Recorded last but with the earlier time: 100 must survive 50, so the later time wins and
        // not the later call.
        ASSERT_TRUE(ledger.RecordUpload(kCamera, "ftp.example.org", "pics", "a.jpg", 50));
    }
    Ledger ledger(LedgerPath());
    const auto files = ledger.InSaveOrder(kCamera, 0, 10);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, image);
    EXPECT_EQ(files[0].stamp, *StampOf(image));
    EXPECT_EQ(files[0].film, FilmState::Awaiting);
    // One row per name on the server, with its latest upload.
    const auto names = ledger.UploadedBefore(kCamera, "ftp.example.org", 1000, 10);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].uploaded, 100);
    EXPECT_EQ(names[0].folder, "pics");
}

// Whatever stands at the ledger's path that is not a sound ledger is moved
// aside with one log line, and nothing it listed is deleted.
TEST_F(LedgerTest, ADamagedLedgerIsMovedAsideAndNothingIsDeletedByGuess) {
    const QString image = Image("old.jpg");
    {
        Ledger ledger(LedgerPath());
        ASSERT_TRUE(ledger.RecordSave(kCamera, image, *StampOf(image), 0, FilmState::NotWanted));
    }
    {
        // Scribbled over past its first page: the header stays, the tables do not.
        QFile file(LedgerPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Opening with ReadWrite does not truncate, so bytes 0 to 4095 stay and 4096 to 12287 are
        // overwritten.
        file.seek(4096);
        file.write(QByteArray(8192, '\x5a'));
    }
    // Pages left in SQLite's write-ahead log could stand in for the damaged ones and hide the
    // damage.
    QFile::remove(LedgerPath() + "-wal");
    QFile::remove(LedgerPath() + "-shm");

    test::LogCapture log;
    Ledger ledger(LedgerPath());
    EXPECT_TRUE(ledger.Usable());
    EXPECT_FALSE(ledger.MovedAsidePath().isEmpty());
    EXPECT_TRUE(QFile::exists(ledger.MovedAsidePath()));
    EXPECT_EQ(log.Matching("quillbeam.retention", "moved to").size(), 1) << log.All().toStdString();

    // The image was saved at time 0, so at day 100 with one day to keep it would be long overdue
    // if its row had survived.
    core::ManualClock clock(100 * kDay);
    CameraRetention retention(ledger, clock, kCamera, "cam");
    retention.Enforce({.keepDays = 1, .keepMegabytes = 1});
    EXPECT_TRUE(QFile::exists(image));
}

TEST_F(LedgerTest, ALinkOrAForeignFileAtThePathIsMovedAsideNotUsed) {
    const QString elsewhere = dir.filePath("elsewhere.sqlite");
    {
        // A sound ledger, so that the link itself is the only reason to turn it down.
        Ledger other(elsewhere);
        ASSERT_TRUE(other.Usable());
    }
    const QString foreign = dir.filePath("foreign/ledger.sqlite");
    QDir().mkpath(QFileInfo(foreign).path());
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("camera list of another program\n");
    }
    QDir().mkpath(QFileInfo(LedgerPath()).path());
    ASSERT_TRUE(QFile::link(elsewhere, LedgerPath()));
    const QByteArray before = [&] {
        QFile file(elsewhere);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    for (const QString& path : {LedgerPath(), foreign}) {
        SCOPED_TRACE(path.toStdString());
        Ledger ledger(path);
        EXPECT_TRUE(ledger.Usable());
        EXPECT_FALSE(ledger.MovedAsidePath().isEmpty());
        // The new ledger is a file of its own at the path; the target's bytes are compared below
        // to show that nothing was written through the link.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("state/quillbeam")).isDir());
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), before);
}

} // namespace
} // namespace qb::retention
