// Saves onto a disk that is full: a 1 MiB tmpfs mounted for the test (root only).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "capture/compose.h"
#include "tests/support/camera_scene.h"

namespace qb::capture {
using settings::OverlaySettings;
namespace {

// Frames as a camera sends them. Noise does not compress: sent and saved at
// quality 100, its JPEG is a few bytes per pixel.
QByteArray NoisyFrame(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        // Rows are reached through scanLine, one at a time. Each pixel is 0xffRRGGBB: the mask
        // keeps 24 random bits and the top byte stays 0xff. The same seed gives the same picture,
        // so a run can be repeated.
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return qb::test::CameraJpeg(image, TJSAMP_420, 100);
}

QByteArray SmallFrame() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(20, 90, 160));
    return qb::test::CameraJpeg(image);
}

// An empty result stands for a file that cannot be opened as well as for one with no bytes, so
// callers must rule out empty before they compare.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// gtest builds a new fixture for each test, so every test starts with an empty disk and a new
// composer.
class DiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.path());
        // The tmpfs covers the temporary directory, so paths under it land on the small disk. A
        // skip here leaves mounted false, and gtest still runs TearDown, which then has nothing to
        // unmount.
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
        mounted = true;
    }

    void TearDown() override {
        // This runs before dir is destroyed; a directory that is still a mount point cannot be
        // removed. MNT_DETACH lets the unmount succeed even if something still holds a file open.
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }

    QString In(const QString& name) const { return dir.filePath(name); }

    // A save as a camera makes it, through the one composer it keeps.
    ComposeStatus Save(const QByteArray& jpeg, const QString& name) {
        const std::span frame(reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                              static_cast<std::size_t>(jpeg.size()));
        return composer.ComposeAndSaveJpeg(frame, OverlaySettings{}, In(name)).status;
    }

    // Every entry, hidden ones included: a leftover temporary file shows here.
    QStringList Entries() const {
        // Sorting by name gives a fixed order, which the list comparisons in the tests depend on.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    unsigned long long FreeBytes() const {
        struct statvfs fs {};
        ::statvfs(QFile::encodeName(dir.path()).constData(), &fs);
        // f_bavail counts blocks of f_frsize bytes: 256 blocks of 4096 bytes would be 1 MiB.
        return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    }

    QTemporaryDir dir;
    bool mounted = false;
    FrameComposer composer;
};

TEST_F(DiskFull, AFrameThatDoesNotFitLeavesTheEarlierFileAsItWas) {
    ASSERT_EQ(Save(SmallFrame(), "keep.jpg"), ComposeStatus::Saved);
    const QByteArray kept = ReadAll(In("keep.jpg"));
    // Without this, two failed reads would compare equal below and the test would prove nothing.
    ASSERT_FALSE(kept.isEmpty());
    // Measured with keep.jpg already on the disk, so both passes must return to exactly this
    // figure.
    const unsigned long long freeBefore = FreeBytes();

    // A new name, and the earlier file's own name (the save would replace it).
    for (const char* name : {"new.jpg", "keep.jpg"}) {
        SCOPED_TRACE(name);
        // 1280 x 720 is 921600 pixels, so anything above about 1.14 bytes per pixel exceeds the
        // 1048576 bytes of the whole disk.
        EXPECT_EQ(Save(NoisyFrame(1280, 720, 1), name), ComposeStatus::WriteFailed);
        EXPECT_EQ(Entries(), QStringList{"keep.jpg"}) << "no partial or temporary file";
        EXPECT_EQ(ReadAll(In("keep.jpg")), kept);
        EXPECT_EQ(FreeBytes(), freeBefore) << "the space of the failed save is given back";
    }
}

TEST_F(DiskFull, SavesUntilTheDiskIsFullAreWholeAndSavingResumesWhenSpaceIsFreed) {
    QMap<QString, QByteArray> saved;
    ComposeStatus status = ComposeStatus::Saved;
    // The limit of 40 ends the loop even if no save ever fails; the assertion after it then
    // reports that.
    for (int n = 0; n < 40 && status == ComposeStatus::Saved; ++n) {
        // Padding to two digits (7 gives frame07.jpg) makes name order the order of saving.
        const QString name = QStringLiteral("frame%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
        status = Save(NoisyFrame(320, 240, quint32(n)), name);
        if (status == ComposeStatus::Saved)
            saved.insert(name, ReadAll(In(name)));
    }
    ASSERT_EQ(status, ComposeStatus::WriteFailed) << "the disk never filled up";
    ASSERT_GE(saved.size(), 2);
    // QMap keys come out ascending, matching the sorted directory listing.
    EXPECT_EQ(Entries(), QStringList(saved.keys())) << "only the saved files, nothing half-written";
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(ReadAll(In(it.key())), it.value());
        // An image that cannot be decoded has size 0 x 0. The byte comparison alone would accept a
        // file that was already damaged when first read back.
        EXPECT_EQ(QImage(In(it.key())).size(), QSize(320, 240)) << "a whole picture";
    }

    ASSERT_TRUE(QFile::remove(In(saved.firstKey())));
    // Removing one frame frees room for another of about the same size, and the composer whose
    // last save failed must work again.
    EXPECT_EQ(Save(NoisyFrame(320, 240, 99), "after.jpg"), ComposeStatus::Saved);
    EXPECT_EQ(QImage(In("after.jpg")).size(), QSize(320, 240));
}

} // namespace
} // namespace qb::capture
