// Settings that cannot be saved: told once, kept for the run.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/camera.h"
#include "platform/core/clock.h"
#include "platform/registry/store.h"
#include "settings/settings_keeper.h"
#include "settings/settings_store.h"
#include "tests/support/still_frames.h"

namespace qb::capture {
namespace {

class UnsavedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file where the settings folder should be: nothing can be made there.
        QFile blocker(dir.filePath("settings"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        store = std::make_unique<registry::Store>(dir.filePath("settings/registry.sqlite"));
        keeper = std::make_unique<settings::SettingsKeeper>(*store, dir.path());
    }
    std::unique_ptr<Camera> OpenCamera(const QString& address) {
        auto camera = std::make_unique<Camera>(
            CameraServices{clock, *store, nullptr, nullptr, nullptr, keeper.get()});
        camera->Open(address, text::LOGFONTA{});
        return camera;
    }

    QTemporaryDir dir;
    core::ManualClock clock{1000};
    std::unique_ptr<registry::Store> store;
    std::unique_ptr<settings::SettingsKeeper> keeper;
};

TEST_F(UnsavedSettingsTest, TheFirstFailedSaveSaysWhereAndWhyAndTheValuesStay) {
    auto door = OpenCamera("door.example/video.mjpg");
    auto yard = OpenCamera("yard.example/video.mjpg");
    test::EditSettings(*door, [](settings::CameraSettings& record) {
        record.saveFolder = "/srv/door";
        record.saveSeconds = "5";
    });
    test::EditSettings(*yard, [](settings::CameraSettings& record) { record.fileName = "yard"; });
    const auto first = door->StoreSettings();
    const auto second = yard->StoreSettings();
    const auto third = door->StoreSettings();

    ASSERT_TRUE(first && second && third) << "none was stored";
    EXPECT_TRUE(first->firstOfTheRun);
    EXPECT_FALSE(second->firstOfTheRun);
    EXPECT_FALSE(third->firstOfTheRun);
    EXPECT_EQ(first->failure.file, store->Path());
    EXPECT_TRUE(first->failure.why.contains("cannot create folder"))
        << first->failure.why.toStdString();

    // Closed and opened again in the same run: what the panel showed comes back.
    door.reset();
    auto doorAgain = OpenCamera("door.example/video.mjpg");
    EXPECT_EQ(doorAgain->Settings().saveFolder, "/srv/door");
    EXPECT_EQ(doorAgain->SaveInterval(), 5);
    EXPECT_EQ(OpenCamera("yard.example/video.mjpg")->Settings().fileName, "yard");
}

} // namespace
} // namespace qb::capture
