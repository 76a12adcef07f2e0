// Settings that cannot be saved: told once, kept for the run.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/camera.h"
#include "platform/core/clock.h"
#include "platform/dialogs/prompter.h"
#include "platform/registry/store.h"
#include "settings/settings_store.h"
#include "settings/unsaved_settings.h"

namespace qb::capture {
namespace {

class UnsavedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file where the settings folder should be: nothing can be made there.
        QFile blocker(dir.filePath("settings"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        store = std::make_unique<registry::Store>(dir.filePath("settings/registry.sqlite"));
    }
    std::unique_ptr<Camera> OpenCamera(const QString& address) {
        auto camera = std::make_unique<Camera>(
            CameraServices{prompter, clock, *store, nullptr, nullptr, nullptr, &unsaved});
        camera->Open(address, text::LOGFONTA{});
        return camera;
    }

    QTemporaryDir dir;
    dialogs::ScriptedPrompter prompter;
    core::ManualClock clock{1000};
    std::unique_ptr<registry::Store> store;
    settings::UnsavedSettings unsaved;
};

TEST_F(UnsavedSettingsTest, TheFirstFailedSaveIsToldWithWhereAndWhyAndTheValuesStay) {
    auto door = OpenCamera("door.example/video.mjpg");
    auto yard = OpenCamera("yard.example/video.mjpg");
    door->Settings().saveFolder = "/srv/door";
    door->Settings().saveSeconds = "5";
    yard->Settings().fileName = "yard";
    door->StoreSettings();
    yard->StoreSettings();
    door->StoreSettings();

    ASSERT_EQ(prompter.messages.size(), 1);
    const dialogs::ShownMessage& box = prompter.messages.front();
    EXPECT_EQ(box.caption, "Error!");
    EXPECT_TRUE(box.text.contains(store->Path())) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("cannot create folder")) << box.text.toStdString();

    // Closed and opened again in the same run: what the panel showed comes back.
    door.reset();
    auto doorAgain = OpenCamera("door.example/video.mjpg");
    EXPECT_EQ(doorAgain->Settings().saveFolder, "/srv/door");
    EXPECT_EQ(doorAgain->SaveInterval(), 5);
    EXPECT_EQ(OpenCamera("yard.example/video.mjpg")->Settings().fileName, "yard");
    EXPECT_EQ(prompter.messages.size(), 1);
}

} // namespace
} // namespace qb::capture
