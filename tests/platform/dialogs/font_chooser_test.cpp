#include "platform/dialogs/font_chooser.h"
#include "platform/dialogs/qt_prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qb::dialogs;
using namespace qb::text;

namespace {

int ColorIndex(const QString& name) {
    for (int i = 0; i < StandardColors().size(); ++i)
        if (StandardColors()[i].name == name)
            return i;
    return -1;
}

// Runs action on the chooser once it is the active modal window.
void WhenChooserOpen(std::function<void(FontChooser&)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (auto* chooser = qobject_cast<FontChooser*>(QApplication::activeModalWidget());
            chooser && chooser->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(*chooser);
        }
    });
    timer->start(10);
}

} // namespace

TEST(FontChooser, StartsWithNoFontAndABlackColourBox) {
    FontChooser chooser;
    EXPECT_EQ(chooser.FamilyList()->currentItem(), nullptr);
    EXPECT_TRUE(chooser.SizeEdit()->text().isEmpty());
    EXPECT_EQ(chooser.ColorBox()->currentText(), "Black");
    EXPECT_EQ(chooser.ColorBox()->count(), 16);
    EXPECT_FALSE(chooser.Choice().has_value());
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
}

TEST(FontChooser, DrivenWidgetsDescribeTheWholeFont) {
    FontChooser chooser;
    ASSERT_TRUE(chooser.SelectFamily("DejaVu Sans"));
    ASSERT_TRUE(chooser.SelectStyle("Bold"));
    EXPECT_FALSE(chooser.OkButton()->isEnabled()) << "no size yet";
    chooser.SizeList()->setCurrentItem(chooser.SizeList()->findItems("10", Qt::MatchExactly)[0]);
    EXPECT_EQ(chooser.SizeEdit()->text(), "10");
    chooser.UnderlineBox()->setChecked(true);
    chooser.ColorBox()->setCurrentIndex(ColorIndex("Red"));

    std::optional<FontChoice> chosen = chooser.Choice();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chooser.OkButton()->isEnabled());
    LOGFONTA expected;
    expected.lfHeight = -13;
    expected.lfWeight = 700;
    expected.lfUnderline = 1;
    expected.lfOutPrecision = 3;
    expected.lfClipPrecision = 2;
    expected.lfQuality = 1;
    expected.lfPitchAndFamily = 2;
    SetFaceName(expected, "DejaVu Sans");
    EXPECT_EQ(chosen->font, expected);
    EXPECT_EQ(chosen->color, RGB(255, 0, 0));
    EXPECT_FALSE(chooser.SampleLabel()->text().isEmpty());
    EXPECT_TRUE(chooser.SampleLabel()->font().bold());
}

TEST(FontChooser, TypedSizesAsTable) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> height;
    } cases[] = {
        {"10", -13},
        {"12", -16},
        {"8", -11},
        {"7.5", -10},
        {" 72 ", -96},
        {"1638", -2184},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"-4", std::nullopt},
        {"abc", std::nullopt},
        {"1639", std::nullopt},
    };
    FontChooser chooser;
    ASSERT_TRUE(chooser.SelectFamily("DejaVu Serif"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        chooser.SizeEdit()->setText(c.text);
        std::optional<FontChoice> chosen = chooser.Choice();
        EXPECT_EQ(chosen.has_value(), c.height.has_value());
        EXPECT_EQ(chooser.OkButton()->isEnabled(), c.height.has_value());
        if (chosen && c.height) {
            EXPECT_EQ(chosen->font.lfHeight, *c.height);
        }
    }
}

TEST(FontChooser, StyleWeightSlantAndEffects) {
    FontChooser chooser;
    ASSERT_TRUE(chooser.SelectFamily("DejaVu Serif"));
    chooser.SizeEdit()->setText("9");
    ASSERT_TRUE(chooser.SelectStyle("Bold Italic"));
    chooser.StrikeOutBox()->setChecked(true);
    auto chosen = chooser.Choice();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->font.lfWeight, 700);
    EXPECT_EQ(chosen->font.lfItalic, 1);
    EXPECT_EQ(chosen->font.lfStrikeOut, 1);
    EXPECT_EQ(chosen->font.lfUnderline, 0);

    // Another family keeps the look chosen so far.
    ASSERT_TRUE(chooser.SelectFamily("DejaVu Sans"));
    ASSERT_NE(chooser.StyleList()->currentItem(), nullptr);
    chosen = chooser.Choice();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->font.lfWeight, 700);
    EXPECT_EQ(chosen->font.lfItalic, 1);
    EXPECT_EQ(FaceName(chosen->font), "DejaVu Sans");

    ASSERT_TRUE(chooser.SelectFamily("DejaVu Sans Mono"));
    chosen = chooser.Choice();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->font.lfPitchAndFamily, 0x31) << "fixed pitch, modern family";
}

TEST(FontChooser, AFamilyAloneStartsOnItsRegularStyle) {
    FontChooser chooser;
    ASSERT_TRUE(chooser.SelectFamily("DejaVu Sans"));
    chooser.SizeEdit()->setText("10");
    auto chosen = chooser.Choice();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->font.lfWeight, 400);
    EXPECT_EQ(chosen->font.lfItalic, 0);
}

TEST(QtPrompterFont, OkReportsTheChoiceAndBlackWithoutAColourPick) {
    QtPrompter prompter;
    WhenChooserOpen([](FontChooser& chooser) {
        chooser.SelectFamily("DejaVu Sans");
        chooser.SizeEdit()->setText("10");
        QTest::keyClick(chooser.SizeEdit(), Qt::Key_Return);
    });
    std::optional<FontChoice> chosen = prompter.ChooseFont(nullptr);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(FaceName(chosen->font), "DejaVu Sans");
    EXPECT_EQ(chosen->font.lfHeight, -13);
    EXPECT_EQ(chosen->color, RGB(0, 0, 0));
}

TEST(QtPrompterFont, CancelAndEscapeGiveNothing) {
    QtPrompter prompter;
    for (bool escape : {false, true}) {
        WhenChooserOpen([escape](FontChooser& chooser) {
            chooser.SelectFamily("DejaVu Sans");
            chooser.SizeEdit()->setText("10");
            chooser.ColorBox()->setCurrentIndex(ColorIndex("Blue"));
            if (escape)
                QTest::keyClick(&chooser, Qt::Key_Escape);
            else
                chooser.reject();
        });
        EXPECT_FALSE(prompter.ChooseFont(nullptr).has_value()) << "escape " << escape;
    }
}
