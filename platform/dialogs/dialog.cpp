#include "platform/dialogs/dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <qdrawutil.h>

#include "platform/dialogs/data_exchange.h"

namespace qb::dialogs {
namespace {

// The other kinds, custom controls among them, become tab stops only when their style asks for it.
bool IsTabStopByDefault(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::Edit:
    case ControlKind::MultiLineEdit:
    case ControlKind::CheckBox:
    case ControlKind::DropDownCombo:
        return true;
    default:
        return false;
    }
}

Qt::WindowFlags FlagsFor(unsigned style) {
    // CustomizeWindowHint turns off Qt's default title bar buttons, so the window has just those
    // its style names.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (style & SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & MinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & MaximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Windows labels treat a single '&' as a mnemonic marker and "&&" as an ampersand.
QString LabelText(const QString& text, bool noPrefix) {
    if (noPrefix)
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&Name" becomes "Name" and "A && B" becomes "A & B". A single '&' at the very end has
        // nothing to mark and is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// The frame runs through the middle of the title, as dialog layouts expect:
// controls placed just below a title then clear the frame (the style's own
// group box puts the whole title above the frame).
class DialogGroupBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // An etched line; the style's group frame adds a title margin of its own.
        qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true);
        if (title().isEmpty())
            return;
        const int padding = 2;
        const QRect titleRect(metrics.averageCharWidth(), 0,
                              metrics.horizontalAdvance(title()) + 2 * padding, metrics.height());
        // Filling with the window colour erases the line behind the title, which leaves a gap in
        // the frame.
        painter.fillRect(titleRect, palette().window());
        style()->drawItemText(&painter, titleRect, Qt::AlignCenter | Qt::TextShowMnemonic,
                              palette(), isEnabled(), title(), QPalette::WindowText);
    }
};

} // namespace

Dialog::Dialog(DialogTemplate dialogTemplate, Prompter& prompter, QWidget* parent)
    : QDialog(parent), templ_(std::move(dialogTemplate)), prompts_(prompter) {
    setFont(DialogFont());
    // The units are measured from the font just set; every later conversion of the template uses
    // them, so the font must come first.
    units_ = BaseUnitsOf(font());
    setWindowFlags(FlagsFor(templ_.style));
    setWindowTitle(templ_.caption);
    setSizeGripEnabled(false);
}

Dialog::~Dialog() = default;

bool Dialog::Create() {
    if (created_)
        return true;
    // Set before any control is made, so a call to Create from within OnInitDialog returns at once
    // instead of building a second set.
    created_ = true;
    QSize size(DialogUnitsToPixelsX(templ_.size.width(), units_),
               DialogUnitsToPixelsY(templ_.size.height(), units_));
    if (templ_.style & Sizable) {
        resize(size);
    } else {
        setFixedSize(size);
    }

    QWidget* previousTabStop = nullptr;
    QWidget* firstTabStop = nullptr;
    for (const ControlTemplate& control : templ_.controls) {
        QWidget* widget = MakeControl(control);
        if (!widget)
            continue;
        // Static controls share one id and cannot be told apart by it, so they stay out of the map
        // and GetDlgItem never finds them.
        if (control.id != IDC_STATIC) {
            controls_[control.id] = widget;
            widget->setObjectName(QStringLiteral("ctl%1").arg(control.id));
        }
        // NoTabStop wins over both the kind's default and an explicit TabStop.
        bool tabStop = (IsTabStopByDefault(control.kind) || (control.style & TabStop)) &&
                       !(control.style & NoTabStop);
        if (tabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Linking each tab stop to the one before it makes the tab order follow the template
            // order.
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, widget);
            else
                firstTabStop = widget;
            // A custom control that is no tab stop keeps the focus policy it was made with; the
            // other kinds lose theirs.
            previousTabStop = widget;
        } else if (control.kind != ControlKind::Custom) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Group boxes frame other controls, so they stay behind them.
    for (const ControlTemplate& control : templ_.controls) {
        if (control.kind == ControlKind::GroupBox)
            for (QObject* child : children())
                if (auto* group = qobject_cast<QGroupBox*>(child))
                    group->lower();
    }
    // Runs after all controls exist, because the default version writes the members into them.
    // When Create is called from a constructor, virtual calls reach only the overrides of that
    // class and its bases.
    bool focusFirst = OnInitDialog();
    if (focusFirst && firstTabStop)
        firstTabStop->setFocus(Qt::OtherFocusReason);
    return true;
}

// Makes the widget as a child of the dialog, which therefore owns it. Some kinds change the
// rectangle first, so the geometry is applied once at the end.
QWidget* Dialog::MakeControl(const ControlTemplate& control) {
    QRect rect = DialogUnitsToPixels(control.rect, units_);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(control.text, this);
        // Qt makes buttons in a dialog auto-default, which would move the default role to
        // whichever button has the focus. Turning it off keeps the role on the template's choice.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        // Just these two are wired here. Other buttons do nothing until OnClicked connects a
        // handler.
        if (control.id == IDOK || control.id == IDCANCEL) {
            int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
        }
        widget = button;
        break;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(control.style & ReadOnly);
        if (control.style & Password)
            edit->setEchoMode(QLineEdit::Password);
        widget = edit;
        break;
    }
    case ControlKind::MultiLineEdit: {
        auto* edit = new QPlainTextEdit(this);
        edit->setReadOnly(control.style & ReadOnly);
        // Tab moves to the next control instead of putting a tab character into the text.
        edit->setTabChangesFocus(true);
        edit->setVerticalScrollBarPolicy((control.style & VScroll) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAsNeeded);
        widget = edit;
        break;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(LabelText(control.text, control.style & NoPrefix), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Without this, QLabel would guess the format and render text that looks like markup.
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
    }
    case ControlKind::GroupBox:
        widget = new DialogGroupBox(control.text, this);
        break;
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(control.text, this);
        // A rectangle lower than the check box needs would cut its box: it grows
        // evenly up and down, so the text stays centred where the template puts it.
        const int missing = box->sizeHint().height() - rect.height();
        if (missing > 0)
            rect.adjust(0, -missing / 2, 0, missing - missing / 2);
        widget = box;
        break;
    }
    case ControlKind::DropDownCombo: {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The edit part is plain text: Qt's completer would finish a typed prefix
        // and choose the entry it matched, which only choosing from the list does.
        combo->setCompleter(nullptr);
        // Qt also chooses the entry that a typed text equals when the edit part
        // loses focus or takes Enter; the edit part's text is only text here.
        QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
        QObject::disconnect(combo->lineEdit(), &QLineEdit::returnPressed, combo, nullptr);
        // One row of the template height is taken for the edit part: 96 pixels with a unit height
        // of 16 give 6 - 1 = 5 list rows. The inner max prevents a division by zero, and the outer
        // one keeps at least one row.
        combo->setMaxVisibleItems(std::max(1, rect.height() / std::max(1, units_.y) - 1));
        rect.setHeight(combo->sizeHint().height()); // the template height is the open list's
        widget = combo;
        break;
    }
    case ControlKind::Picture: {
        auto* label = new QLabel(this);
        QPixmap pixmap(control.text);
        // Scaled to fit inside the rectangle without distortion, so one direction may leave space
        // unused.
        label->setPixmap(pixmap.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        widget = label;
        break;
    }
    case ControlKind::Custom:
        widget = CreateCustomControl(control, this);
        break;
    }
    // An override of CreateCustomControl may return null; Create then skips that entry.
    if (widget)
        widget->setGeometry(rect);
    return widget;
}

QWidget* Dialog::CreateCustomControl(const ControlTemplate&, QWidget* parent) {
    return new QWidget(parent);
}

int Dialog::DoModal() {
    Create();
    setWindowModality(Qt::WindowModal);
    // EndDialog and DestroyWindow read this flag to decide whether they must also end exec.
    inModalRun_ = true;
    int result = exec();
    inModalRun_ = false;
    return result;
}

void Dialog::EndDialog(int result) {
    // done makes exec return with the result. Outside a modal run no loop is waiting, so the
    // result is dropped.
    if (inModalRun_)
        done(result);
    else
        hide();
}

void Dialog::DestroyWindow() {
    if (destroyedWindow_)
        return;
    // Set first, so a second call made while the window is being torn down returns at once and
    // queued commands are ignored.
    destroyedWindow_ = true;
    if (inModalRun_)
        done(IDCANCEL);
    hide();
    Q_EMIT windowDestroyed();
    // Comes last because an override may delete the object; nothing here touches a member
    // afterwards.
    PostNcDestroy();
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
    // A failed field has already shown its message, and the window stays open for another try.
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool Dialog::UpdateData(bool saveAndValidate) {
    ++exchangeDepth_;
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    --exchangeDepth_;
    return !dx.Failed();
}

// An unknown id gives null, which the qobject_cast calls of the functions below pass on as null,
// so they do nothing or return empty text.
QWidget* Dialog::GetDlgItem(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QString Dialog::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return {};
}

void Dialog::SetDlgItemText(int id, const QString& text) {
    QWidget* widget = GetDlgItem(id);
    // setText emits textChanged, so handlers from OnEditChange run unless an exchange is in
    // progress.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setEditText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
}

void Dialog::ClickButton(int id) {
    if (auto* button = Item<QAbstractButton>(id))
        button->click();
}

void Dialog::Command(int id) {
    if (destroyedWindow_)
        return;
    HandlerScope scope(*this);
    // OK and Cancel go straight to their handlers. Clicking their buttons instead would come back
    // here through the clicked signal without end.
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
    else
        ClickButton(id);
}

Dialog::HandlerScope::HandlerScope(Dialog& d) : dialog_(&d) {
    ++d.handlerDepth_;
}

Dialog::HandlerScope::~HandlerScope() {
    // The handler may have run a nested event loop in which the dialog was deleted. The QPointer
    // is then null, and the counter must not be touched.
    if (!dialog_)
        return;
    // Only the outermost handler to finish carries out a deletion that was postponed.
    if (--dialog_->handlerDepth_ == 0 && dialog_->deletePending_)
        dialog_->deleteLater();
}

void Dialog::DeleteWhenIdle() {
    if (handlerDepth_ > 0)
        deletePending_ = true;
    else
        deleteLater();
}

std::function<void()> Dialog::Guarded(std::function<void()> handler) {
    // The conditions are tested when the signal arrives, not when the handler is connected. The
    // scope lasts until the handler returns, so DeleteWhenIdle cannot free the dialog under it.
    return [this, handler = std::move(handler)] {
        if (HandlersBlocked())
            return;
        HandlerScope scope(*this);
        handler();
    };
}

void Dialog::OnClicked(int id, std::function<void()> handler) {
    if (auto* button = Item<QAbstractButton>(id))
        connect(button, &QAbstractButton::clicked, this, Guarded(std::move(handler)));
}

void Dialog::OnEditChange(int id, std::function<void()> handler) {
    auto guarded = Guarded(std::move(handler));
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        connect(edit, &QLineEdit::textChanged, this, guarded);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        connect(plain, &QPlainTextEdit::textChanged, this, guarded);
}

void Dialog::OnSelChange(int id, std::function<void()> handler) {
    // activated reports choices made by the user, even of the entry already chosen; setting the
    // index from code does not trigger it.
    if (auto* combo = Item<QComboBox>(id))
        connect(combo, &QComboBox::activated, this,
                [guarded = Guarded(std::move(handler))](int) { guarded(); });
}

int Dialog::DefaultButtonId() const {
    // A default button with the static id is passed over, since it could not be looked up by id.
    for (const ControlTemplate& control : templ_.controls)
        if (control.kind == ControlKind::DefPushButton && control.id != IDC_STATIC)
            return control.id;
    return IDOK;
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // Shift and the keypad flag are let through, as Enter on the keypad carries the latter.
    // Combinations with Ctrl, Alt or Meta keep Qt's own handling.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        Command(IDCANCEL);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        event->accept();
        // A focused, enabled button takes Enter ahead of the default button.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled()) {
                button->click();
                return;
            }
        }
        int id = DefaultButtonId();
        QWidget* target = GetDlgItem(id);
        // A disabled default button swallows the key. When no such button exists the command still
        // runs, so Enter means OK in a dialog without buttons.
        if (target && !target->isEnabled())
            return;
        Command(id);
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The close box is the Cancel command; the handler decides what closes.
    event->ignore();
    // A close request to a hidden window is ignored and runs no Cancel handler.
    if (isVisible())
        Command(IDCANCEL);
}

// Qt's own accept and reject are turned into commands, so validation and overrides are not
// bypassed. EndDialog calls done directly, so this does not loop.
void Dialog::accept() {
    Command(IDOK);
}
void Dialog::reject() {
    Command(IDCANCEL);
}

} // namespace qb::dialogs
