#include "platform/dialogs/data_exchange.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/prompter.h"
#include "platform/dialogs/qt_prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qb::dialogs;

namespace {

constexpr int kInt = 100, kByte = 101, kText = 102, kCheck = 103, kOther = 104, kLater = 105;

DialogTemplate TestTemplate(bool withDefaultButton) {
    DialogTemplate t;
    t.caption = "Test";
    t.size = QSize(200, 100);
    t.controls = {
        {IDC_STATIC, ControlKind::Label, "Label", QRect(4, 4, 40, 8)},
        {kInt, ControlKind::Edit, "", QRect(4, 14, 40, 12)},
        {kByte, ControlKind::Edit, "", QRect(4, 28, 40, 12)},
        {kText, ControlKind::Edit, "", QRect(4, 42, 80, 12)},
        {kCheck, ControlKind::CheckBox, "Check", QRect(4, 56, 40, 10)},
        {kLater, ControlKind::Edit, "", QRect(4, 70, 40, 12)},
        {withDefaultButton ? IDOK : kOther,
         withDefaultButton ? ControlKind::DefPushButton : ControlKind::PushButton, "OK",
         QRect(150, 4, 40, 14)},
        {IDCANCEL, ControlKind::PushButton, "Cancel", QRect(150, 20, 40, 14)},
    };
    return t;
}

class TestDialog : public Dialog {
public:
    explicit TestDialog(Prompter& p, bool withDefaultButton = true)
        : Dialog(TestTemplate(withDefaultButton), p) {
        Create();
        OnEditChange(kInt, [this] { ++intChanges; });
        if (!withDefaultButton)
            OnClicked(kOther, [this] { ++otherClicks; });
    }
    std::int32_t number = 7;
    std::uint8_t byte = 9;
    QString text = "abc";
    std::int32_t check = 0;
    std::int32_t later = 42;
    int intChanges = 0, okCount = 0, cancelCount = 0, otherClicks = 0;

protected:
    void DoDataExchange(DataExchange& dx) override {
        dx.Int(kInt, number);
        dx.Byte(kByte, byte);
        dx.Text(kText, text, 5);
        dx.Check(kCheck, check);
        dx.Int(kLater, later);
    }
    void OnOK() override {
        ++okCount;
        Dialog::OnOK();
    }
    void OnCancel() override {
        ++cancelCount;
        Dialog::OnCancel();
    }
};

} // namespace

TEST(DataExchange, RefreshShowsMembers) {
    ScriptedPrompter p;
    TestDialog d(p);
    EXPECT_EQ(d.GetDlgItemText(kInt), "7");
    EXPECT_EQ(d.GetDlgItemText(kByte), "9");
    EXPECT_EQ(d.GetDlgItemText(kText), "abc");
    EXPECT_FALSE(d.Item<QCheckBox>(kCheck)->isChecked());
}

TEST(DataExchange, ReadRulesAsTable) {
    struct Case {
        const char* intText;
        const char* byteText;
        bool ok;
        std::int32_t number;
        std::uint8_t byte;
        const char* message;
        int failedId;
    } cases[] = {
        {"12abc", "255", true, 12, 255, "", 0},
        {"  -25", " +7x", true, -25, 7, "", 0},
        {"-2147483648", "0", true, INT32_MIN, 0, "", 0},
        {"", "1", false, 7, 9, "Please enter an integer.", kInt},
        {"-", "1", false, 7, 9, "Please enter an integer.", kInt},
        {"x5", "1", false, 7, 9, "Please enter an integer.", kInt},
        {"5", "256", false, 5, 9, "Please enter an integer between 0 and 255.", kByte},
        {"5", "-1", false, 5, 9, "Please enter an integer between 0 and 255.", kByte},
    };
    for (const Case& c : cases) {
        ScriptedPrompter p;
        TestDialog d(p);
        d.show();
        d.SetDlgItemText(kInt, c.intText);
        d.SetDlgItemText(kByte, c.byteText);
        d.SetDlgItemText(kLater, "99");
        bool ok = d.UpdateData(true);
        SCOPED_TRACE(c.intText);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(d.number, c.number);
        EXPECT_EQ(d.byte, c.byte);
        if (c.ok) {
            EXPECT_TRUE(p.messages.isEmpty());
            EXPECT_EQ(d.later, 99);
        } else {
            ASSERT_EQ(p.messages.size(), 1);
            EXPECT_EQ(p.messages[0].text, c.message);
            EXPECT_EQ(p.messages[0].icon, MessageIcon::Warning);
            EXPECT_EQ(d.later, 42) << "fields after the failing one keep their values";
            auto* edit = d.Item<QLineEdit>(c.failedId);
            EXPECT_EQ(d.focusWidget(), edit);
            EXPECT_EQ(edit->selectedText(), edit->text());
        }
    }
}

TEST(DataExchange, TextLimitRefusesTypingButReportsProgramText) {
    ScriptedPrompter p;
    TestDialog d(p);
    d.show();
    auto* edit = d.Item<QLineEdit>(kText);
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, "abcdefgh");
    EXPECT_EQ(edit->text(), "abcde");

    d.text = "1234567"; // put there by the program: shown whole, then refused on read
    d.UpdateData(false);
    EXPECT_EQ(edit->text(), "1234567");
    EXPECT_FALSE(d.UpdateData(true));
    ASSERT_EQ(p.messages.size(), 1);
    EXPECT_EQ(p.messages[0].text, "Please enter no more than 5 characters.");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "123456") << "an over-long text can still be shortened";
}

TEST(DataExchange, RefreshKeepsCaretAndIgnoresNotifications) {
    ScriptedPrompter p;
    TestDialog d(p);
    auto* edit = d.Item<QLineEdit>(kInt);
    edit->setCursorPosition(0);
    d.UpdateData(false); // same text: untouched
    EXPECT_EQ(edit->cursorPosition(), 0);
    d.number = 8;
    d.UpdateData(false);
    EXPECT_EQ(edit->text(), "8");
    EXPECT_EQ(d.intChanges, 0) << "no change handler during an exchange";
    d.SetDlgItemText(kInt, "9");
    EXPECT_EQ(d.intChanges, 1);
}

TEST(Dialog, KeyboardCommands) {
    ScriptedPrompter p;
    TestDialog d(p);
    d.show();
    d.Item<QLineEdit>(kInt)->setFocus();
    QTest::keyClick(d.Item<QLineEdit>(kInt), Qt::Key_Return);
    EXPECT_EQ(d.okCount, 1) << "Enter runs the default button";
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.cancelCount, 1);
    d.show();
    d.close();
    EXPECT_EQ(d.cancelCount, 2) << "the close box is Cancel";

    TestDialog noDefault(p, false);
    noDefault.show();
    noDefault.Item<QLineEdit>(kInt)->setFocus();
    QTest::keyClick(noDefault.Item<QLineEdit>(kInt), Qt::Key_Return);
    EXPECT_EQ(noDefault.okCount, 1) << "without a default button Enter is IDOK";
    EXPECT_EQ(noDefault.otherClicks, 0);
    noDefault.show();
    noDefault.Item<QPushButton>(kOther)->setFocus();
    QTest::keyClick(noDefault.Item<QPushButton>(kOther), Qt::Key_Return);
    EXPECT_EQ(noDefault.otherClicks, 1) << "Enter on a push button presses it";
}

TEST(Dialog, TabOrderIsTemplateOrderAndFocusStartsOnFirstStop) {
    ScriptedPrompter p;
    TestDialog d(p);
    d.show();
    QApplication::setActiveWindow(&d);
    EXPECT_EQ(d.focusWidget(), d.GetDlgItem(kInt));
    QWidget* w = d.GetDlgItem(kInt);
    QList<int> order;
    for (int i = 0; i < 6; ++i) {
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order << w->objectName().mid(3).toInt();
    }
    EXPECT_EQ(order, (QList<int>{kByte, kText, kCheck, kLater, IDOK, IDCANCEL}));
}

TEST(Dialog, GeometryFollowsDialogUnits) {
    ScriptedPrompter p;
    TestDialog d(p);
    BaseUnits u = d.DialogBaseUnits();
    ASSERT_GT(u.x, 0);
    ASSERT_GT(u.y, 0);
    EXPECT_EQ(d.width(), DialogUnitsToPixelsX(200, u));
    EXPECT_EQ(d.GetDlgItem(kText)->geometry(), DialogUnitsToPixels(QRect(4, 42, 80, 12), u));
    EXPECT_EQ(DialogUnitsToPixelsX(4, u), u.x);
    EXPECT_EQ(DialogUnitsToPixelsY(8, u), u.y);
}

namespace {

constexpr int kLowCheck = 110, kRoomyCheck = 111, kGroup = 112;
const QRect kLowCheckRect(4, 4, 102, 8), kRoomyCheckRect(4, 20, 60, 20);

class LayoutDialog : public Dialog {
public:
    explicit LayoutDialog(Prompter& p) : Dialog(Template(), p) { Create(); }

private:
    static DialogTemplate Template() {
        DialogTemplate t;
        t.caption = "Layout";
        t.size = QSize(200, 100);
        t.controls = {
            {kLowCheck, ControlKind::CheckBox, "Append Time to Filename", kLowCheckRect},
            {kRoomyCheck, ControlKind::CheckBox, "Roomy", kRoomyCheckRect},
            {kGroup, ControlKind::GroupBox, "Group", QRect(4, 50, 100, 40)},
        };
        return t;
    }
};

} // namespace

TEST(Dialog, ACheckBoxLowerThanItNeedsGrowsEvenlyAroundItsRectangle) {
    ScriptedPrompter p;
    LayoutDialog d(p);
    const QRect low = DialogUnitsToPixels(kLowCheckRect, d.DialogBaseUnits());
    QWidget* box = d.GetDlgItem(kLowCheck);
    EXPECT_GE(box->height(), box->sizeHint().height());
    EXPECT_EQ(box->x(), low.x());
    EXPECT_EQ(box->width(), low.width());
    EXPECT_LE(std::abs(box->geometry().center().y() - low.center().y()), 1);
    EXPECT_EQ(d.GetDlgItem(kRoomyCheck)->geometry(),
              DialogUnitsToPixels(kRoomyCheckRect, d.DialogBaseUnits()));
}

TEST(Dialog, AGroupBoxFrameRunsThroughTheMiddleOfItsTitle) {
    ScriptedPrompter p;
    LayoutDialog d(p);
    d.show();
    QWidget* group = d.GetDlgItem(kGroup);
    const QImage picture = group->grab().toImage();
    const QFontMetrics metrics(group->font());
    const int line = metrics.height() / 2;
    const QRgb frame = group->palette().color(QPalette::Dark).rgb();
    const QRgb window = group->palette().color(QPalette::Window).rgb();
    const int pastTitle = picture.width() - 10;
    EXPECT_EQ(picture.pixel(pastTitle, line), frame);
    EXPECT_EQ(picture.pixel(pastTitle, line - 1), window);
    EXPECT_EQ(picture.pixel(0, picture.height() - 10), frame);
    // The title sits on the line, with a gap in it.
    EXPECT_EQ(picture.pixel(metrics.averageCharWidth() + 1, line), window);
}

TEST(MessageBox, IsTheOwnersModalBoxWithOneOkButton) {
    QWidget owner;
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(
        &owner, "Couldn't connect to server", " Send Error", MessageIcon::Information);
    EXPECT_EQ(box->windowTitle(), " Send Error");
    EXPECT_EQ(box->text(), "Couldn't connect to server");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(MakeMessageBox(nullptr, "", "", MessageIcon::None)->windowModality(),
              Qt::ApplicationModal);
}

namespace {

DialogTemplate WithExtraButton() {
    DialogTemplate t = TestTemplate(true);
    t.controls.append({kOther, ControlKind::PushButton, "Box", QRect(150, 40, 40, 14)});
    return t;
}

// A self-owning window whose button shows a box.
class SelfOwning : public Dialog {
public:
    SelfOwning(Prompter& p, bool& deleted) : Dialog(WithExtraButton(), p), deleted(deleted) {
        Create();
        OnClicked(kOther, [this] {
            GetPrompter().MessageBox(this, "box", "caption", MessageIcon::Information,
                                     MessageButtons::Ok);
            afterBox = true; // touches the object after the nested loop
        });
    }
    ~SelfOwning() override { deleted = true; }
    bool afterBox = false;

protected:
    void OnCancel() override { DestroyWindow(); }
    void PostNcDestroy() override { DeleteWhenIdle(); }

private:
    bool& deleted;
};

} // namespace

TEST(Dialog, WindowClosedDuringItsOwnHandlerIsDeletedAfterIt) {
    ScriptedPrompter p;
    bool deleted = false;
    QPointer<SelfOwning> window = new SelfOwning(p, deleted);
    p.whileMessageOpen = [&](const ShownMessage&) {
        window->Command(IDCANCEL); // closed while its box is open
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(deleted) << "not deleted under its running handler";
    };
    window->ClickButton(kOther);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(window->afterBox);
    EXPECT_TRUE(window->IsWindowDestroyed());
    window->ClickButton(kOther);
    EXPECT_EQ(p.messages.size(), 1) << "a destroyed window runs no handler";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(deleted);
}
