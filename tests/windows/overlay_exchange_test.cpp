// The "Image Additions" exchange: settings through the dialog into the live view.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "capture/stream_url.h"
#include "settings/settings_store.h"
#include "tests/support/camera_pair_fixture.h"
#include "tests/support/testcam_process.h"
#include "windows/overlay_dialog.h"
#include "windows/overlay_dialog_template.h"

using namespace qb;
using namespace qb::settings;
using namespace qb::windows;
using qb::dialogs::IDCANCEL;
using qb::dialogs::IDOK;

namespace {

// Gives null for a widget of another class, which the caller checks before using it.
windows::OverlayDialog* AsDialog(QWidget* w) {
    return qobject_cast<windows::OverlayDialog*>(w);
}

// Runs the button's modal dialog, letting `inside` act on it before it ends with `command`.
void RunImageAdditions(windows::CameraPanel& panel, int command,
                       std::function<void(windows::OverlayDialog&)> inside = {}) {
    // The hook must be set before the click, because ClickButton does not return until the modal
    // dialog has ended. For the same reason, callers may capture their locals by reference in
    // inside.
    test::WhenModal(nullptr, [=](QWidget* w) {
        auto* dialog = AsDialog(w);
        ASSERT_NE(dialog, nullptr);
        if (inside)
            inside(*dialog);
        dialog->Command(command);
    });
    panel.ClickButton(IDC_IMAGEADDITIONS);
}

// Compares channel by channel, with slack because the saved frames are JPEG, which shifts colours.
// With the default of 60, (200, 40, 50) still passes for pure red, but (190, 0, 0) does not.
bool IsNear(QColor c, int r, int g, int b, int tolerance = 60) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

} // namespace

TEST(ImageAdditions, CancelChangesNothing) {
    test::CameraPairFixture pair;
    pair.Open("cancel");
    const CameraSettings before = pair.camera->Settings();
    const settings::OverlaySettings overlayBefore = pair.camera->OverlayInEffect();
    pair.prompter.colorAnswers = {text::RGB(255, 0, 0)};
    RunImageAdditions(*pair.panel, IDCANCEL, [](windows::OverlayDialog& d) {
        d.SetDlgItemText(windows::IDC_WATERMARKX, "77");
        d.ClickButton(windows::IDC_USEWATERMARK);
        d.ClickButton(windows::IDC_HIGHCOLOR);
    });
    EXPECT_EQ(pair.camera->Settings(), before);
    EXPECT_EQ(pair.camera->OverlayInEffect(), overlayBefore);
}

TEST(ImageAdditions, LongCaptionStaysWholeInTheSettingsButThe300FirstReachTheLiveView) {
    test::CameraPairFixture pair;
    pair.Open("caption");
    const QString caption = QString(340, 'c') + "\r\n" + QString(8, 'd');
    {
        settings::OverlaySettings overlay = pair.camera->Settings().overlay;
        overlay.captionText = caption;
        pair.camera->ApplyOverlay(overlay);
    }
    RunImageAdditions(*pair.panel, IDOK);
    EXPECT_EQ(pair.camera->Settings().overlay.captionText, caption);
    EXPECT_EQ(pair.camera->OverlayInEffect().captionText, caption.left(300));
    pair.panel->Command(IDCANCEL);
    CameraSettings stored;
    stored.cameraUrl = capture::StreamUrlFor("caption");
    LoadSettings(*pair.store, stored, {});
    EXPECT_EQ(stored.overlay.captionText, caption) << "the store keeps the whole caption";
}

TEST(ImageAdditions, PanelClosedWhileTheDialogRunsDropsTheResult) {
    test::CameraPairFixture pair;
    pair.Open("closing");
    RunImageAdditions(*pair.panel, IDOK, [&](windows::OverlayDialog& d) {
        d.SetDlgItemText(windows::IDC_WATERMARKX, "12");
        // This runs inside the dialog's modal loop, and the OK that follows comes when the panel
        // that opened the dialog is already closing.
        pair.view->Command(IDCANCEL); // closes the live view and its panel
    });
    // Widgets released with deleteLater go only when their deferred events are delivered. Sending
    // those here makes the null checks below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pair.panel.isNull());
    EXPECT_TRUE(pair.view.isNull());
    CameraSettings stored;
    stored.cameraUrl = capture::StreamUrlFor("closing");
    LoadSettings(*pair.store, stored, {});
    EXPECT_EQ(stored.overlay.watermarkX, 0) << "the closed panel stored what it had";
}

TEST(ImageAdditions, StoredCaptionAndKeyedWatermarkAppearInSavedFramesFromTheStart) {
    test::TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "640x480"}));
    test::CameraPairFixture pair;

    // A 40 x 40 green picture with a magenta frame that the colour key removes.
    QImage mark(40, 40, QImage::Format_RGB32);
    mark.fill(QColor(255, 0, 255));
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            mark.setPixelColor(x, y, QColor(0, 200, 0));
    const QString markPath = pair.SaveFolder() + "/mark.png";
    ASSERT_TRUE(mark.save(markPath));

    CameraSettings stored;
    stored.cameraUrl = capture::StreamUrlFor(camera.Address());
    stored.overlay.captionText = "MMMM";
    text::SetFaceName(stored.overlay.captionFont, "DejaVu Sans");
    stored.overlay.captionFont.lfHeight = -16;
    stored.overlay.captionFont.lfWeight = 700;
    stored.overlay.captionColor = text::RGB(255, 0, 0);
    stored.overlay.textX = 36;
    stored.overlay.textY = 124;
    stored.overlay.useWatermark = 1;
    stored.overlay.useTransparent = 1;
    stored.overlay.watermarkPath = markPath;
    stored.overlay.watermarkX = 80;
    stored.overlay.watermarkY = 170;
    stored.overlay.lowRed = 250;
    stored.overlay.highRed = 255;
    stored.overlay.lowGreen = 0;
    stored.overlay.highGreen = 5;
    stored.overlay.lowBlue = 250;
    stored.overlay.highBlue = 255;
    SaveSettings(*pair.store, stored);

    pair.Open(camera.Address());
    ASSERT_TRUE(pair.WaitForFrames());
    pair.panel->SetDlgItemText(IDC_SAVEFOLDER, pair.SaveFolder());
    const QString saved = pair.SaveFolder() + "/image.jpg";
    auto redPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 120; y < 150; ++y)
            for (int x = 32; x < 100; ++x)
                count += IsNear(image.pixelColor(x, y), 255, 0, 0, 70);
        return count;
    };

    // What the dialog would show is on the images before anyone confirms it,
    // and confirming it unchanged changes nothing.
    for (bool confirmed : {false, true}) {
        if (confirmed)
            RunImageAdditions(*pair.panel, IDOK);
        QFile::remove(saved);
        pair.panel->ClickButton(IDC_SAVECURRENT);
        QImage image(saved);
        ASSERT_EQ(image.size(), QSize(640, 480)) << confirmed;
        EXPECT_GT(redPixels(image), 20) << "the caption is drawn; confirmed: " << confirmed;
        EXPECT_TRUE(IsNear(image.pixelColor(100, 190), 0, 200, 0)) << "the watermark's middle";
        EXPECT_FALSE(IsNear(image.pixelColor(82, 172), 255, 0, 255)) << "its keyed frame is gone";
    }
}

TEST(ImageAdditions, TheCaptionCutCountsCharactersAndNeverSplitsOne) {
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = QString::fromUtf8("e\xCC\x81");
    struct Case {
        const char* what;
        QString caption;
        QString inEffect;
    } cases[] = {
        {"a family as the 300th character", QString(299, 'c') + family + "tail",
         QString(299, 'c') + family},
        {"a family as the 301st character", QString(300, 'c') + family, QString(300, 'c')},
        {"an accented 300th letter", QString(299, 'c') + accented + "x",
         QString(299, 'c') + accented},
        {"300 accented letters", accented.repeated(300), accented.repeated(300)},
        {"CR LF counts once", QString("line\r\n").repeated(60) + "rest",
         QString("line\r\n").repeated(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CameraPairFixture pair;
        pair.Open("caption");
        {
            settings::OverlaySettings overlay = pair.camera->Settings().overlay;
            overlay.captionText = c.caption;
            pair.camera->ApplyOverlay(overlay);
        }
        RunImageAdditions(*pair.panel, IDOK);
        EXPECT_EQ(pair.camera->Settings().overlay.captionText, c.caption);
        EXPECT_EQ(pair.camera->OverlayInEffect().captionText, c.inEffect);
    }
}
