#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "tests/support/camera_pair_fixture.h"
#include "windows/camera_options_dialog.h"

namespace qb::windows {
namespace {

QAction* OptionsEntry(CameraPanel& panel) {
    for (QAction* action : panel.actions()) {
        if (action->text() == "Camera &Options...")
            return action;
    }
    return nullptr;
}

TEST(ActionPanelOptions, TheSystemMenuEntryOpensCameraOptionsAndStoresWhatIsConfirmed) {
    test::CameraPairFixture pair;
    pair.Open("options-camera");
    QAction* entry = OptionsEntry(*pair.panel);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(pair.panel->contextMenuPolicy(), Qt::ActionsContextMenu);

    QString caption;
    test::WhenModal(pair.panel, [&](QWidget* modal) {
        auto* dialog = qobject_cast<CameraOptionsDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        dialog->SetDlgItemText(IDC_KEEPDAYS, "3");
        dialog->SetDlgItemText(IDC_KEEPREMOTEDAYS, "10");
        dialog->Command(dialogs::IDOK);
    });
    entry->trigger();
    EXPECT_EQ(caption, "Camera Options");
    EXPECT_EQ(pair.camera->Settings().retention.keepDays, 3);

    // Stored at once, beside the panel's values.
    settings::CameraSettings loaded;
    loaded.cameraUrl = pair.camera->Settings().cameraUrl;
    settings::LoadSettings(*pair.store, loaded, {});
    EXPECT_EQ(loaded.retention.keepDays, 3);
    EXPECT_EQ(loaded.retention.keepRemoteDays, 10);
    EXPECT_EQ(loaded.retention.timeLapseFps, 25);
}

} // namespace
} // namespace qb::windows
