// A settings file that cannot be written: on a read-only disk and on a full
// one, each a small tmpfs mounted for the test (root only).
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "tests/settings/numbered_settings.h"

namespace qb::settings {
namespace {

using fixtures::NumberedSettings;
using registry::Status;
using registry::Store;

const QString kUrl = "http://127.0.0.1:8080/axis-cgi/mjpg/video.cgi";

// Each test starts with settings number 7 stored on a tmpfs mounted over the temporary folder, so
// paths built from dir lead onto that disk until TearDown detaches it.
class UnwritableStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A refused mount skips the test instead of failing it, and mounted stays false, so
        // TearDown leaves the folder alone.
        if (::mount("tmpfs", Mounted().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
        mounted = true;
        // This store closes when SetUp returns. A remount as read only is refused while a file on
        // the disk is open for writing.
        Store store(Path());
        ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS);
        // SaveSettings returns an empty value on success and the failure's details otherwise.
        ASSERT_FALSE(SaveSettings(store, NumberedSettings(kUrl, 7)));
    }
    void TearDown() override {
        // MNT_DETACH takes the mount away even if something still has a file open. It happens
        // before dir is destroyed, so dir then removes the plain folder underneath.
        if (mounted)
            ::umount2(Mounted().constData(), MNT_DETACH);
    }
    QByteArray Mounted() const { return QFile::encodeName(dir.path()); }
    QString Path() const { return dir.filePath("registry.sqlite"); }

    static CameraSettings Loaded(Store& store) {
        CameraSettings loaded;
        loaded.cameraUrl = kUrl;
        LoadSettings(store, loaded, {});
        return loaded;
    }

    QTemporaryDir dir;
    bool mounted = false;
};

TEST_F(UnwritableStore, OnAReadOnlyDiskWhatIsStoredLoadsAndASaveSaysWhy) {
    ASSERT_EQ(::mount("tmpfs", Mounted().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"),
              0)
        << std::strerror(errno);
    Store store(Path());
    ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS) << store.LastErrorMessage().toStdString();
    EXPECT_TRUE(store.ReadOnly());
    EXPECT_EQ(Loaded(store), NumberedSettings(kUrl, 7));

    // Number 8 differs from the stored 7, so the two versions can be told apart.
    const auto failure = SaveSettings(store, NumberedSettings(kUrl, 8));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, Path());
    EXPECT_TRUE(failure->why.contains("read only")) << failure->why.toStdString();
}

TEST_F(UnwritableStore, OnAFullDiskWhatIsStoredLoadsAndStaysWhole) {
    {
        // Fill what is left, to the last byte.
        QFile filler(dir.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // QFile buffers writes, so the flush is what makes a full disk show. The 1 MB disk holds
        // at most 256 blocks of 4096 bytes; single bytes then fill any remainder.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }
    {
        Store store(Path());
        ASSERT_EQ(store.OpenStatus(), Status::ERROR_SUCCESS)
            << store.LastErrorMessage().toStdString();
        EXPECT_EQ(Loaded(store), NumberedSettings(kUrl, 7));
        const auto failure = SaveSettings(store, NumberedSettings(kUrl, 8));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->why, "the disk is full");
    }
    // With space free again, a newly opened store must still hold number 7, which shows that the
    // failed save of 8 left nothing behind.
    ASSERT_TRUE(QFile::remove(dir.filePath("filler")));
    Store after(Path());
    EXPECT_FALSE(after.ReadOnly());
    EXPECT_EQ(Loaded(after), NumberedSettings(kUrl, 7));
}

} // namespace
} // namespace qb::settings
