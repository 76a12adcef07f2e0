#include "windows/camera_options_dialog.h"

#include <QCheckBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dialogs/prompter.h"

namespace qb::windows {
namespace {

using dialogs::IDCANCEL;
using dialogs::IDOK;
using dialogs::ScriptedPrompter;
using settings::RetentionSettings;

int RunModal(CameraOptionsDialog& d, std::function<void()> action) {
    QTimer::singleShot(0, &d, action);
    return d.DoModal();
}

TEST(CameraOptions, ShowsTheValuesAndTakesBackWhatIsTyped) {
    ScriptedPrompter prompter;
    CameraOptionsDialog d(prompter, {.keepDays = 14,
                                     .keepMegabytes = 0,
                                     .keepRemoteDays = 30,
                                     .timeLapse = 1,
                                     .timeLapseFps = 12});
    const int result = RunModal(d, [&] {
        EXPECT_EQ(d.windowTitle(), "Camera Options");
        EXPECT_EQ(d.GetDlgItemText(IDC_KEEPDAYS), "14");
        EXPECT_EQ(d.GetDlgItemText(IDC_KEEPMEGABYTES), "0");
        EXPECT_EQ(d.GetDlgItemText(IDC_KEEPREMOTEDAYS), "30");
        EXPECT_EQ(d.GetDlgItemText(IDC_TIMELAPSEFPS), "12");
        EXPECT_TRUE(d.Item<QCheckBox>(IDC_TIMELAPSE)->isChecked());
        d.SetDlgItemText(IDC_KEEPDAYS, "7");
        d.SetDlgItemText(IDC_KEEPMEGABYTES, "2048");
        d.SetDlgItemText(IDC_KEEPREMOTEDAYS, "0");
        d.SetDlgItemText(IDC_TIMELAPSEFPS, "30");
        d.Item<QCheckBox>(IDC_TIMELAPSE)->setChecked(false);
        d.Command(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(d.Values(), (RetentionSettings{.keepDays = 7,
                                             .keepMegabytes = 2048,
                                             .keepRemoteDays = 0,
                                             .timeLapse = 0,
                                             .timeLapseFps = 30}));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(CameraOptions, ANumberOutOfRangeIsRefusedAndTheDialogStays) {
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {IDC_KEEPDAYS, "-1", "Please enter an integer between 0 and 36500."},
        {IDC_KEEPMEGABYTES, "ten", "Please enter an integer between 0 and 10000000."},
        {IDC_KEEPREMOTEDAYS, "99999", "Please enter an integer between 0 and 36500."},
        {IDC_TIMELAPSEFPS, "0", "Please enter an integer between 1 and 120."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedPrompter prompter;
        CameraOptionsDialog d(prompter, {});
        bool stayed = false;
        const int result = RunModal(d, [&] {
            d.SetDlgItemText(c.id, c.typed);
            d.Command(IDOK);
            stayed = d.isVisible();
            d.Command(IDCANCEL);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, c.message);
        EXPECT_EQ(d.Values(), RetentionSettings{});
    }
}

TEST(CameraOptions, AStoredValueOutOfRangeShowsWhatTheCameraDoesWithIt) {
    ScriptedPrompter prompter;
    CameraOptionsDialog d(prompter, {.keepDays = -4, .timeLapseFps = 900});
    RunModal(d, [&] {
        EXPECT_EQ(d.GetDlgItemText(IDC_KEEPDAYS), "0");
        EXPECT_EQ(d.GetDlgItemText(IDC_TIMELAPSEFPS), "25");
        d.Command(IDCANCEL);
    });
}

} // namespace
} // namespace qb::windows
