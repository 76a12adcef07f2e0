/*
 * Drives the watermark and caption dialog through its controls and checks the settings value it
 * holds, what the controls show afterwards, and which messages and choosers it asked for. The
 * fixture fills a dialog with known values and gives it a scripted prompter, whose queued answers
 * stand in for the user. Two steps run through the tests: a read copies the controls into the
 * value, and a refresh writes the value back into the controls. Different controls trigger a read,
 * a refresh, both or neither, and much of the code pins down which. Tests about OK, Cancel and
 * Enter run the dialog modally, with the user's actions started from inside its loop.
 */
#include "platform/dialogs/prompter.h"
#include "windows/overlay_dialog.h"
#include "windows/overlay_dialog_template.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qb;
using namespace qb::windows;
using namespace qb::dialogs;
using namespace qb::text;

namespace {

// The first message answers text without a usable number, the second a colour part outside its
// range, such as 256. Tests compare them literally, so a wording change in the dialog has to be
// repeated here.
const QString kInteger = "Please enter an integer.";
const QString kByte = "Please enter an integer between 0 and 255.";

LOGFONTA SerifFont() {
    LOGFONTA f;
    // A negative height asks for the character height in pixels, here 16, and a weight of 700 is
    // bold.
    f.lfHeight = -16;
    f.lfWeight = 700;
    SetFaceName(f, "DejaVu Serif");
    return f;
}

class ImageAdditionsTest : public ::testing::Test {
protected:
    // Values as a caller fills them before the run.
    void Fill(OverlayDialog& d) {
        // The numeric fields all get different values, so two controls wired to each other's field
        // make a test fail. textX is negative because caption offsets, unlike watermark offsets,
        // keep their sign.
        settings::OverlaySettings v;
        v.useTransparent = 1;
        v.watermarkX = 10;
        v.watermarkY = 11;
        v.watermarkWidth = 25;
        v.watermarkHeight = 40;
        v.verticalText = 0;
        v.useBox = 1;
        v.boxWidth = 300;
        v.boxHeight = 50;
        v.textX = -5;
        v.textY = 7;
        v.highRed = 250;
        v.highGreen = 251;
        v.highBlue = 252;
        v.lowRed = 200;
        v.lowGreen = 201;
        v.lowBlue = 202;
        v.useWatermark = 0;
        v.watermarkPath = "/pictures/logo.jpg";
        v.captionFont = SerifFont();
        v.captionColor = RGB(0, 0, 200);
        v.captionText = "North\r\nside";
        d.SetOverlay(v);
    }
    // The values go in before Create, so the controls are built showing them. The dialog is shown
    // without a modal loop, which is enough for edits and button clicks; tests that need a result
    // pass it on to RunModal. The caller owns it.
    std::unique_ptr<OverlayDialog> Open() {
        auto d = std::make_unique<OverlayDialog>(prompter);
        Fill(*d);
        d->Create();
        d->show();
        return d;
    }
    QLineEdit* Edit(OverlayDialog& d, int id) { return d.Item<QLineEdit>(id); }
    // Returns all messages since the test began or since the list was last cleared, in order, so
    // comparing with a one-entry list also proves that nothing else was reported.
    QStringList Messages() const {
        QStringList out;
        for (const ShownMessage& m : prompter.messages)
            out << m.text;
        return out;
    }

    // Being a fixture member, it outlives the dialogs, which are locals of the test bodies and
    // refer to it.
    ScriptedPrompter prompter;
};

// Runs the dialog modally, with action running inside the modal loop.
int RunModal(OverlayDialog& d, std::function<void()> action) {
    // The zero timer cannot fire before an event loop runs, so action starts once DoModal is
    // waiting. The action has to end the dialog, or DoModal does not return.
    QTimer::singleShot(0, &d, action);
    return d.DoModal();
}

// Grabbing the widget renders it, so this sees the painted colour, whereas colorSwatch is only the
// image behind it. Tests check both, since either could be stale.
QColor SwatchOnScreen(OverlayDialog& d) {
    return d.GetDlgItem(IDC_SWATCH)->grab().toImage().pixelColor(2, 2);
}

} // namespace

TEST_F(ImageAdditionsTest, ConstructionStartsEmpty) {
    // The dialog is neither filled nor created here, so these are the plain defaults, without a
    // sample font or swatch image.
    OverlayDialog d(prompter);
    EXPECT_EQ(d.Overlay().watermarkX, 0);
    EXPECT_EQ(d.Overlay().highBlue, 0);
    EXPECT_EQ(d.Overlay().useWatermark, 0);
    EXPECT_TRUE(d.Overlay().watermarkPath.isEmpty());
    EXPECT_TRUE(d.Overlay().captionText.isEmpty());
    EXPECT_EQ(d.Overlay().captionFont, LOGFONTA{});
    EXPECT_EQ(d.Overlay().captionColor, 0u);
    EXPECT_FALSE(d.sampleFont.has_value());
    EXPECT_TRUE(d.colorSwatch.isNull());
}

TEST_F(ImageAdditionsTest, InitialisationShowsEveryValue) {
    auto d = Open();
    QApplication::setActiveWindow(d.get());
    EXPECT_EQ(d->windowTitle(), "Watermark and Text");
    const std::pair<int, const char*> shown[] = {
        {IDC_WATERMARKX, "10"},
        {IDC_WATERMARKY, "11"},
        {IDC_WATERMARKWIDTH, "25"},
        {IDC_WATERMARKHEIGHT, "40"},
        {IDC_BOXWIDTH, "300"},
        {IDC_BOXHEIGHT, "50"},
        {IDC_TEXTX, "-5"},
        {IDC_TEXTY, "7"},
        {IDC_HIGHRED, "250"},
        {IDC_HIGHGREEN, "251"},
        {IDC_HIGHBLUE, "252"},
        {IDC_LOWRED, "200"},
        {IDC_LOWGREEN, "201"},
        {IDC_LOWBLUE, "202"},
        {IDC_WATERMARKPATH, "/pictures/logo.jpg"},
        {IDC_FACENAME, "DejaVu Serif"},
    };
    for (auto [id, text] : shown)
        EXPECT_EQ(d->GetDlgItemText(id), text) << id;
    EXPECT_TRUE(d->Item<QCheckBox>(IDC_USETRANSPARENT)->isChecked());
    EXPECT_TRUE(d->Item<QCheckBox>(IDC_USEBOX)->isChecked());
    EXPECT_FALSE(d->Item<QCheckBox>(IDC_USEWATERMARK)->isChecked());
    EXPECT_FALSE(d->Item<QCheckBox>(IDC_VERTICALTEXT)->isChecked());
    EXPECT_TRUE(Edit(*d, IDC_FACENAME)->isReadOnly());
    EXPECT_FALSE(Edit(*d, IDC_WATERMARKPATH)->isReadOnly());

    auto* caption = d->Item<QPlainTextEdit>(IDC_CAPTIONTEXT);
    EXPECT_EQ(caption->toPlainText(), "North\nside") << "CR LF shows as one line break";
    ASSERT_TRUE(d->sampleFont.has_value());
    EXPECT_EQ(caption->font(), *d->sampleFont);
    // QFontInfo reports the font actually resolved, not the one asked for, so this also fails
    // where DejaVu Serif is not installed.
    EXPECT_EQ(QFontInfo(caption->font()).family(), "DejaVu Serif");
    EXPECT_TRUE(caption->font().bold());

    EXPECT_EQ(d->colorSwatch.size(), d->GetDlgItem(IDC_SWATCH)->size());
    EXPECT_EQ(d->colorSwatch.format(), QImage::Format_ARGB32);
    EXPECT_EQ(d->colorSwatch.pixelColor(0, 0), QColor(0, 0, 200, 255));
    // Checking the opposite corner as well as the first pixel shows that the colour fills the
    // whole image.
    EXPECT_EQ(d->colorSwatch.pixelColor(d->colorSwatch.width() - 1, d->colorSwatch.height() - 1),
              QColor(0, 0, 200, 255));
    EXPECT_EQ(SwatchOnScreen(*d), QColor(0, 0, 200));
    EXPECT_EQ(d->focusWidget(), d->GetDlgItem(IDOK));
}

TEST_F(ImageAdditionsTest, AllZeroCaptionFontStillOpens) {
    OverlayDialog d(prompter);
    d.Create();
    d.show();
    EXPECT_TRUE(d.GetDlgItemText(IDC_FACENAME).isEmpty());
    // A font without a face name still has to yield a usable sample font, since the caption edit
    // is shown in it. The zero colour paints as black.
    ASSERT_TRUE(d.sampleFont.has_value());
    EXPECT_EQ(SwatchOnScreen(d), QColor(0, 0, 0));
}

TEST_F(ImageAdditionsTest, EmptiedOffsetOrSizeIsReportedAndItsValueComesBack) {
    // Pairs each edit with the field it feeds, so one loop covers them all. These are the edits
    // whose change triggers a read at once; the caption offsets are missing because theirs does
    // not.
    const std::pair<int, std::int32_t settings::OverlaySettings::*> fields[] = {
        {IDC_WATERMARKX, &settings::OverlaySettings::watermarkX},
        {IDC_WATERMARKY, &settings::OverlaySettings::watermarkY},
        {IDC_WATERMARKWIDTH, &settings::OverlaySettings::watermarkWidth},
        {IDC_WATERMARKHEIGHT, &settings::OverlaySettings::watermarkHeight},
        {IDC_BOXWIDTH, &settings::OverlaySettings::boxWidth},
        {IDC_BOXHEIGHT, &settings::OverlaySettings::boxHeight},
    };
    for (auto [id, member] : fields) {
        SCOPED_TRACE(id);
        // The prompter is shared by all rounds, so messages from the previous field have to go
        // first.
        prompter.messages.clear();
        auto d = Open();
        const std::int32_t before = d->Overlay().*member;
        d->SetDlgItemText(id, "");
        // Just one message is allowed, so putting the old number back into the edit must not cause
        // a second report.
        EXPECT_EQ(Messages(), QStringList{kInteger});
        EXPECT_EQ(d->Overlay().*member, before);
        EXPECT_EQ(d->GetDlgItemText(id), QString::number(before));
    }
}

TEST_F(ImageAdditionsTest, FailedReadPutsBackTheFailingAndLaterFieldsButKeepsEarlierOnes) {
    auto d = Open();
    d->Item<QCheckBox>(IDC_USETRANSPARENT)->setChecked(false); // before 1028 in the order
    d->SetDlgItemText(IDC_TEXTX, "99");                        // after it, no handler
    // This edit triggers the read. The read takes the cleared tick as 0, then stops at the x, so
    // the 99 is never reached. The refresh that follows writes the old values back: -5 over the 99
    // and 11 over the x.
    d->SetDlgItemText(IDC_WATERMARKY, "x");
    EXPECT_EQ(Messages(), QStringList{kInteger});
    EXPECT_EQ(d->Overlay().useTransparent, 0);
    EXPECT_EQ(d->Overlay().textX, -5);
    EXPECT_EQ(d->GetDlgItemText(IDC_TEXTX), "-5");
    EXPECT_EQ(d->GetDlgItemText(IDC_WATERMARKY), "11");
}

TEST_F(ImageAdditionsTest, OffsetsAndSizesBecomeAbsoluteValues) {
    auto d = Open();
    auto* width = Edit(*d, IDC_WATERMARKWIDTH);
    width->setFocus();
    width->setCursorPosition(0);
    // Typing a minus before 25 makes the text -25. The handler reads it, takes the absolute value
    // and writes 25 back, so the sign vanishes as it is typed.
    QTest::keyClick(width, Qt::Key_Minus);
    EXPECT_EQ(width->text(), "25");
    EXPECT_EQ(d->Overlay().watermarkWidth, 25);

    d->SetDlgItemText(IDC_BOXHEIGHT, "-70");
    EXPECT_EQ(d->Overlay().boxHeight, 70);
    EXPECT_EQ(d->GetDlgItemText(IDC_BOXHEIGHT), "70");

    // The absolute value would be 2147483648, one more than a 32-bit signed integer can hold, so
    // the number stays negative in both the value and the edit.
    d->SetDlgItemText(IDC_WATERMARKWIDTH, "-2147483648");
    EXPECT_EQ(d->Overlay().watermarkWidth, INT32_MIN) << "no positive counterpart";
    EXPECT_EQ(width->text(), "-2147483648");

    // The 30 replaces the extreme value, giving the failed read of a lone minus a known number to
    // restore.
    d->SetDlgItemText(IDC_WATERMARKWIDTH, "30");
    d->SetDlgItemText(IDC_WATERMARKWIDTH, "-");
    EXPECT_EQ(Messages(), QStringList{kInteger});
    EXPECT_EQ(d->Overlay().watermarkWidth, 30);
    EXPECT_EQ(width->text(), "30");

    d->SetDlgItemText(IDC_TEXTY, "-8");
    // Changing a caption offset reads nothing by itself, so a valid colour edit is used to set off
    // the read.
    d->SetDlgItemText(IDC_HIGHRED, "1"); // any read
    EXPECT_EQ(d->Overlay().textY, -8) << "caption offsets may stay negative";
}

TEST_F(ImageAdditionsTest, TrailingTextIsIgnoredAndStaysUntilARefresh) {
    auto d = Open();
    d->SetDlgItemText(IDC_TEXTX, "12abc");
    EXPECT_EQ(d->Overlay().textX, -5) << "no handler: nothing read yet";
    // A colour edit reads without refreshing, so 12 reaches the value while the edit keeps its
    // 12abc. The watermark offset further down does both, which is what finally trims the text.
    d->SetDlgItemText(IDC_LOWRED, "9"); // reads the controls
    EXPECT_EQ(d->Overlay().textX, 12);
    EXPECT_EQ(d->GetDlgItemText(IDC_TEXTX), "12abc");
    d->SetDlgItemText(IDC_WATERMARKX, "3"); // reads and refreshes
    EXPECT_EQ(d->GetDlgItemText(IDC_TEXTX), "12");
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(ImageAdditionsTest, ColourValueOutOfRangeIsReportedOnChangeAndOnOk) {
    auto d = Open();
    int result = RunModal(*d, [&] {
        // 256 is one past the largest colour value. Unlike a bad offset, it stays in the edit
        // after the message, which is why it can still be found selected after OK.
        d->SetDlgItemText(IDC_HIGHRED, "256");
        EXPECT_EQ(Messages(), QStringList{kByte});
        d->ClickButton(IDOK);
        // OK reads the controls again and meets the same bad value, hence the second, identical
        // message.
        EXPECT_EQ(Messages(), (QStringList{kByte, kByte}));
        EXPECT_TRUE(d->isVisible()) << "a failed read keeps the dialog open";
        EXPECT_EQ(d->focusWidget(), d->GetDlgItem(IDC_HIGHRED));
        EXPECT_EQ(Edit(*d, IDC_HIGHRED)->selectedText(), "256");
        // The refused OK leaves the modal loop running, so the action must cancel for RunModal to
        // return.
        d->ClickButton(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(d->Overlay().highRed, 250);
}

TEST_F(ImageAdditionsTest, TransparentColourChoosersFillTheirEdits) {
    auto d = Open();
    // The answers are used up in order: red goes to the high chooser, and 1, 2, 3 to the low one.
    prompter.colorAnswers = {RGB(255, 0, 0), RGB(1, 2, 3)};
    d->ClickButton(IDC_HIGHCOLOR);
    EXPECT_EQ(d->GetDlgItemText(IDC_HIGHRED), "255");
    EXPECT_EQ(d->GetDlgItemText(IDC_HIGHGREEN), "0");
    EXPECT_EQ(d->GetDlgItemText(IDC_HIGHBLUE), "0");
    EXPECT_EQ(d->Overlay().highRed, 255);
    EXPECT_EQ(d->Overlay().highGreen, 0);
    EXPECT_EQ(d->Overlay().highBlue, 0);
    d->ClickButton(IDC_LOWCOLOR);
    EXPECT_EQ(d->GetDlgItemText(IDC_LOWRED), "1");
    EXPECT_EQ(d->GetDlgItemText(IDC_LOWGREEN), "2");
    EXPECT_EQ(d->GetDlgItemText(IDC_LOWBLUE), "3");
    EXPECT_EQ(d->Overlay().highRed, 255) << "the low chooser leaves the high end alone";

    // Cancel: nothing changes, but the read before and the refresh after still run.
    d->SetDlgItemText(IDC_TEXTY, "4x");
    // Both queued answers are spent, so this third call counts as cancelled. The read before it
    // turns 4x into 4, and the refresh after it shows the 4.
    d->ClickButton(IDC_LOWCOLOR);
    EXPECT_EQ(prompter.colorChooserCalls, 3);
    EXPECT_EQ(d->Overlay().lowRed, 1);
    EXPECT_EQ(d->Overlay().textY, 4);
    EXPECT_EQ(d->GetDlgItemText(IDC_TEXTY), "4");
}

TEST_F(ImageAdditionsTest, CustomFontColourRepaintsTheSwatchWithoutARefresh) {
    auto d = Open();
    // A COLORREF holds red in its lowest byte, then green, then blue. So 0x7F102030 means red
    // 0x30, green 0x20 and blue 0x10, and the 7F on top is no part of the colour.
    prompter.colorAnswers = {std::nullopt, COLORREF{0x7F102030}};
    // A probe for both steps: 12 in the value means the controls were read, and a trimmed 12 in
    // the edit would mean they were refreshed.
    d->SetDlgItemText(IDC_TEXTX, "12abc");
    d->ClickButton(IDC_CUSTOMFONTCOLOR); // cancelled
    EXPECT_EQ(d->Overlay().captionColor, RGB(0, 0, 200));
    EXPECT_EQ(SwatchOnScreen(*d), QColor(0, 0, 200));

    d->ClickButton(IDC_CUSTOMFONTCOLOR);
    EXPECT_EQ(d->Overlay().captionColor, 0x00102030u) << "top byte cleared";
    EXPECT_EQ(d->colorSwatch.pixelColor(0, 0), QColor(0x30, 0x20, 0x10, 255));
    EXPECT_EQ(SwatchOnScreen(*d), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(d->Overlay().textX, 12) << "the controls were read";
    EXPECT_EQ(d->GetDlgItemText(IDC_TEXTX), "12abc") << "and not refreshed";
}

TEST_F(ImageAdditionsTest, ChoosingAFontWithoutAColourMakesTheCaptionBlack) {
    auto d = Open();
    LOGFONTA chosenFont;
    chosenFont.lfHeight = -13;
    chosenFont.lfWeight = 400;
    chosenFont.lfItalic = 1;
    SetFaceName(chosenFont, "DejaVu Sans Mono");
    // A confirmed answer carries a font and a colour together, and the dialog takes both. Black
    // therefore replaces the blue caption colour even when the user only meant to change the font.
    prompter.fontAnswers = {std::nullopt, FontChoice{chosenFont, RGB(0, 0, 0)}};
    d->SetDlgItemText(IDC_TEXTX, "12abc");

    d->ClickButton(IDC_CHOOSEFONT); // cancelled
    EXPECT_EQ(d->Overlay().captionFont, SerifFont());
    EXPECT_EQ(d->Overlay().captionColor, RGB(0, 0, 200));
    EXPECT_EQ(d->GetDlgItemText(IDC_FACENAME), "DejaVu Serif");
    EXPECT_EQ(QFontInfo(*d->sampleFont).family(), "DejaVu Serif");
    EXPECT_EQ(SwatchOnScreen(*d), QColor(0, 0, 200));

    d->ClickButton(IDC_CHOOSEFONT);
    EXPECT_EQ(d->Overlay().captionFont, chosenFont);
    EXPECT_EQ(d->Overlay().captionColor, RGB(0, 0, 0));
    EXPECT_EQ(d->colorSwatch.pixelColor(0, 0), QColor(0, 0, 0, 255));
    EXPECT_EQ(SwatchOnScreen(*d), QColor(0, 0, 0)) << "shown at the next paint";
    // No refresh runs here, so the chooser's handler has to update the face name, the caption's
    // font and the swatch itself.
    EXPECT_EQ(d->GetDlgItemText(IDC_FACENAME), "DejaVu Sans Mono");
    EXPECT_TRUE(Edit(*d, IDC_FACENAME)->isReadOnly());
    auto* caption = d->Item<QPlainTextEdit>(IDC_CAPTIONTEXT);
    EXPECT_EQ(QFontInfo(caption->font()).family(), "DejaVu Sans Mono");
    EXPECT_TRUE(caption->font().italic());
    EXPECT_EQ(caption->font().pixelSize(), 13);
    EXPECT_EQ(d->Overlay().textX, -5) << "the font chooser neither reads";
    EXPECT_EQ(d->GetDlgItemText(IDC_TEXTX), "12abc") << "nor refreshes";
}

TEST_F(ImageAdditionsTest, FileChooserAsksForPicturesOfTheFourKindsThenPng) {
    auto d = Open();
    // No file answer is queued, so the chooser returns without a choice; only the options it was
    // given matter here.
    d->ClickButton(IDC_SELECTWATERMARK);
    ASSERT_EQ(prompter.fileChooserCalls.size(), 1);
    const FileChooserOptions& options = prompter.fileChooserCalls[0];
    EXPECT_EQ(options.defaultExtension, "jpg");
    EXPECT_TRUE(options.title.isEmpty());
    EXPECT_TRUE(options.initialFile.isEmpty());
    EXPECT_FALSE(options.mustExist);
    QStringList entries;
    for (const FileFilter& f : options.filters)
        entries << f.label + "|" + f.patterns;
    // Labels, patterns and their order are compared literally, so a changed or moved filter in the
    // dialog must be changed here too.
    EXPECT_EQ(entries, (QStringList{
                           "JEPG FILES (*.jpg)|*.jpg",
                           "GIF FILES (*.gif)|*.gif",
                           "TIFF FILES (*.tiff)|*.tiff",
                           "BITMAP FILES (*.bmp)|*.bmp",
                           "Graphics files (*.jpg;*.gif;*.tiff;*.bmp)|*.jpg;*.gif;*.tiff;*.bmp",
                           "PNG Files (*.png)|*.png",
                       }));
}

TEST_F(ImageAdditionsTest, SelectingAPictureUndoesAnUnreadTickEitherWay) {
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        auto d = Open();
        auto* useWatermark = d->Item<QCheckBox>(IDC_USEWATERMARK);
        prompter.fileAnswers = {confirm ? std::optional<QString>("/tmp/mark.gif") : std::nullopt};
        // The tick is not read when clicked. The file button then refreshes without reading first,
        // so the box goes back to the stored 0, whether or not a file was chosen.
        useWatermark->click();
        d->ClickButton(IDC_SELECTWATERMARK);
        EXPECT_FALSE(useWatermark->isChecked());
        EXPECT_EQ(d->Overlay().watermarkPath, confirm ? "/tmp/mark.gif" : "/pictures/logo.jpg");
        EXPECT_EQ(d->GetDlgItemText(IDC_WATERMARKPATH), d->Overlay().watermarkPath);
        // Only a confirmed choice locks the path edit; after a cancelled one it can still be typed
        // in.
        EXPECT_EQ(Edit(*d, IDC_WATERMARKPATH)->isReadOnly(), confirm);

        useWatermark->click(); // ticked after the choice: kept
        EXPECT_EQ(RunModal(*d, [&] { d->ClickButton(IDOK); }), IDOK);
        EXPECT_EQ(d->Overlay().useWatermark, 1);
    }
}

TEST_F(ImageAdditionsTest, TypedPathCountsUntilAFileIsChosen) {
    auto d = Open();
    auto* path = Edit(*d, IDC_WATERMARKPATH);
    path->setFocus();
    path->selectAll();
    // Real key presses are needed because a read-only edit refuses those, while text set from code
    // would still get in. The second half relies on that difference.
    QTest::keyClicks(path, "/typed/mark.bmp");
    EXPECT_EQ(RunModal(*d, [&] { d->ClickButton(IDOK); }), IDOK);
    EXPECT_EQ(d->Overlay().watermarkPath, "/typed/mark.bmp");

    // A new dialog is used so that the locked path comes from this choice alone.
    auto chosen = Open();
    prompter.fileAnswers = {QString("/chosen/mark.jpg")};
    chosen->ClickButton(IDC_SELECTWATERMARK);
    path = Edit(*chosen, IDC_WATERMARKPATH);
    path->setFocus();
    path->selectAll();
    QTest::keyClicks(path, "/typed/other.bmp");
    EXPECT_EQ(path->text(), "/chosen/mark.jpg") << "read-only after a confirmed choice";
    EXPECT_EQ(RunModal(*chosen, [&] { chosen->ClickButton(IDOK); }), IDOK);
    EXPECT_EQ(chosen->Overlay().watermarkPath, "/chosen/mark.jpg");
}

TEST_F(ImageAdditionsTest, EnterBreaksTheCaptionLineAndPressesOkElsewhere) {
    auto d = Open();
    int result = RunModal(*d, [&] {
        auto* caption = d->Item<QPlainTextEdit>(IDC_CAPTIONTEXT);
        caption->setFocus();
        caption->moveCursor(QTextCursor::End);
        QTest::keyClick(caption, Qt::Key_Return);
        QTest::keyClicks(caption, "gate");
        EXPECT_TRUE(d->isVisible()) << "Enter in the caption does not press OK";
        auto* y = Edit(*d, IDC_TEXTY);
        y->setFocus();
        // Return in a single-line edit presses the default button. This ends the modal run, so no
        // button is clicked here.
        QTest::keyClick(y, Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(d->Overlay().captionText, "North\r\nside\r\ngate");
}

TEST_F(ImageAdditionsTest, UntouchedCaptionComesBackUnchanged) {
    // The blank line and the no-break space are the risky parts: Qt's toPlainText returns a
    // no-break space as an ordinary one, so a plain round trip through the edit would alter the
    // caption.
    const QString caption = QString("A\r\n\r\nB") + QChar(0x00A0) + "C";
    OverlayDialog d(prompter);
    Fill(d);
    settings::OverlaySettings values = d.Overlay();
    values.captionText = caption;
    d.SetOverlay(values);
    // Unlike Open, nothing creates the dialog beforehand; DoModal has to build the controls by
    // itself.
    EXPECT_EQ(RunModal(d, [&] { d.ClickButton(IDOK); }), IDOK);
    EXPECT_EQ(d.Overlay().captionText, caption);
}

TEST_F(ImageAdditionsTest, CancelReadsNothing) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto d = Open();
        int result = RunModal(*d, [&] {
            // None of these three edits is read when it is made, so a changed value afterwards
            // could only come from the way the dialog was closed: button, Escape or window close.
            d->SetDlgItemText(IDC_TEXTX, "77");
            d->Item<QPlainTextEdit>(IDC_CAPTIONTEXT)->setPlainText("changed");
            d->Item<QCheckBox>(IDC_VERTICALTEXT)->click();
            if (way == 0)
                d->ClickButton(IDCANCEL);
            else if (way == 1)
                QTest::keyClick(d.get(), Qt::Key_Escape);
            else
                d->close();
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(d->Overlay().textX, -5);
        EXPECT_EQ(d->Overlay().verticalText, 0);
        EXPECT_EQ(d->Overlay().captionText, "North\r\nside");
    }
}

TEST(CaptionText, LineBreaksBetweenEditAndValue) {
    EXPECT_EQ(CaptionForEdit("a\r\nb\r\n"), "a\nb\n");
    // Qt text can mark a break with a paragraph separator, a line separator or a plain newline.
    // Each has to become a single CR LF in the stored value.
    EXPECT_EQ(CaptionFromEdit(QString("a") + QChar::ParagraphSeparator + "b" +
                              QChar::LineSeparator + "c\nd"),
              "a\r\nb\r\nc\r\nd");
}
