// The "Image Additions" exchange: settings through the dialog into the live view.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "overlay/imageadditions.h"
#include "overlay/imageadditions_template.h"
#include "settings/settingsstore.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"

using namespace qb;
using namespace qb::settings;
using qb::dialogs::IDCANCEL;
using qb::dialogs::IDOK;

namespace {

overlay::imageadditions* AsDialog(QWidget* w) {
    return qobject_cast<overlay::imageadditions*>(w);
}

// Runs the button's modal dialog, letting `inside` act on it before it ends with `command`.
void RunImageAdditions(settings::ccamaction& panel, int command,
                       std::function<void(overlay::imageadditions&)> inside = {}) {
    // Registered before the click, because the click is what opens the dialog. The lambda copies
    // `inside` and `command`, so it does not depend on this function's parameters.
    test::WhenModal(nullptr, [=](QWidget* w) {
        auto* dialog = AsDialog(w);
        ASSERT_NE(dialog, nullptr);
        if (inside)
            inside(*dialog);
        dialog->Command(command);
    });
    panel.ClickButton(IDC_IMAGEADDITIONS);
}

// Compares each channel separately. The frames are saved as JPEG, which is lossy, so exact colours
// cannot be expected.
bool IsNear(QColor c, int r, int g, int b, int tolerance = 60) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

} // namespace

TEST(ImageAdditions, CancelChangesNothing) {
    test::CameraPairFixture pair;
    pair.Open("cancel");
    const camsettings before = pair.panel->settings;
    const capture::overlayparams overlayBefore = pair.view->overlayparams;
    pair.prompter.colorAnswers = {text::RGB(255, 0, 0)};
    // Changes a text field, a switch and a colour, then cancels. Comparing the whole records
    // afterwards catches a change to any field, not just these three.
    RunImageAdditions(*pair.panel, IDCANCEL, [](overlay::imageadditions& d) {
        d.SetDlgItemText(overlay::IDC_WATERMARKX, "77");
        d.ClickButton(overlay::IDC_USEWATERMARK);
        d.ClickButton(overlay::IDC_HIGHCOLOR);
    });
    EXPECT_EQ(pair.panel->settings, before);
    EXPECT_EQ(pair.view->overlayparams, overlayBefore);
}

TEST(ImageAdditions, LongCaptionStaysWholeInTheSettingsButThe300FirstReachTheLiveView) {
    test::CameraPairFixture pair;
    pair.Open("caption");
    // 340 + 2 + 8 = 350 characters, so the first 300 are all 'c' and the line break falls in the
    // part that the live view does not get.
    const QString caption = QString(340, 'c') + "\r\n" + QString(8, 'd');
    pair.panel->settings.captionText = caption;
    RunImageAdditions(*pair.panel, IDOK);
    EXPECT_EQ(pair.panel->settings.captionText, caption);
    EXPECT_EQ(pair.view->overlayparams.captionText, caption.left(300));
    // The test makes no save of its own: closing the panel has to write the record that the load
    // below reads.
    pair.panel->Command(IDCANCEL);
    camsettings stored;
    stored.cameraUrl = capture::StreamUrlFor("caption");
    LoadSettings(*pair.store, stored, {});
    EXPECT_EQ(stored.captionText, caption) << "the store keeps the whole caption";
}

TEST(ImageAdditions, PanelClosedWhileTheDialogRunsDropsTheResult) {
    test::CameraPairFixture pair;
    pair.Open("closing");
    RunImageAdditions(*pair.panel, IDOK, [&](overlay::imageadditions& d) {
        d.SetDlgItemText(overlay::IDC_WATERMARKX, "12");
        // Runs inside the dialog's callback, so the IDOK that follows reaches a dialog whose panel
        // has already been closed.
        pair.view->Command(IDCANCEL); // closes the live view and its panel
    });
    // Deferred deletions normally wait for the event loop. Delivering them here lets the null
    // checks below see the objects gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pair.panel.isNull());
    EXPECT_TRUE(pair.view.isNull());
    camsettings stored;
    stored.cameraUrl = capture::StreamUrlFor("closing");
    LoadSettings(*pair.store, stored, {});
    // 0 is the initial value; 12 here would mean that the dialog's result was still stored.
    EXPECT_EQ(stored.watermarkX, 0) << "the closed panel stored what it had";
}

TEST(ImageAdditions, ConfirmedCaptionAndKeyedWatermarkAppearInSavedFrames) {
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.start({"--size", "640x480"}));
    test::CameraPairFixture pair;

    // A 40 x 40 green picture with a magenta frame that the colour key removes.
    QImage mark(40, 40, QImage::Format_RGB32);
    // The green square covers 8 to 31 in both directions, which leaves a magenta border 8 pixels
    // wide.
    mark.fill(QColor(255, 0, 255));
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            mark.setPixelColor(x, y, QColor(0, 200, 0));
    const QString markPath = pair.SaveFolder() + "/mark.png";
    ASSERT_TRUE(mark.save(markPath));

    camsettings stored;
    stored.cameraUrl = capture::StreamUrlFor(camera.address());
    stored.captionText = "MMMM";
    text::SetFaceName(stored.captionFont, "DejaVu Sans");
    stored.captionFont.lfHeight = -16;
    stored.captionFont.lfWeight = 700;
    stored.captionColor = text::RGB(255, 0, 0);
    stored.textX = 36;
    stored.textY = 124;
    stored.useWatermark = 1;
    stored.useTransparent = 1;
    stored.watermarkPath = markPath;
    stored.watermarkX = 80;
    stored.watermarkY = 170;
    // The ranges take in the magenta (255, 0, 255) but not the green (0, 200, 0), so only the
    // border is keyed out.
    stored.lowRed = 250;
    stored.highRed = 255;
    stored.lowGreen = 0;
    stored.highGreen = 5;
    stored.lowBlue = 250;
    stored.highBlue = 255;
    // Must come before Open, so that the panel finds this record when it loads.
    SaveSettings(*pair.store, stored);

    pair.Open(camera.address());
    ASSERT_TRUE(pair.WaitForFrames());
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    const QString saved = pair.SaveFolder() + "/image.jpg";
    // Counts in a box around the caption's origin (36, 124). It ends above the watermark at y 170,
    // and a true IsNear adds 1.
    auto redPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 120; y < 150; ++y)
            for (int x = 32; x < 100; ++x)
                count += IsNear(image.pixelColor(x, y), 255, 0, 0, 70);
        return count;
    };

    pair.panel->ClickButton(IDC_SAVECURRENT);
    // The image is decoded here, so `before` keeps the first frame although the second save goes
    // to the same path.
    QImage before(saved);
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(redPixels(before), 0) << "stored settings are not used before a confirmation";

    RunImageAdditions(*pair.panel, IDOK); // confirmed unchanged
    pair.panel->ClickButton(IDC_SAVECURRENT);
    QImage after(saved);
    ASSERT_EQ(after.size(), QSize(640, 480));
    EXPECT_GT(redPixels(after), 20) << "the caption is drawn";
    // With the watermark at (80, 170), this is picture pixel (20, 20), inside the green. The next
    // check looks at picture pixel (2, 2), in the border.
    EXPECT_TRUE(IsNear(after.pixelColor(100, 190), 0, 200, 0)) << "the watermark's middle";
    EXPECT_FALSE(IsNear(after.pixelColor(82, 172), 255, 0, 255)) << "its keyed frame is gone";
}
