#include "platform/dialogs/data_exchange.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/core/characters.h"
#include "platform/core/number_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/prompter.h"
#include "platform/dialogs/text_limit.h"

namespace qb::dialogs {
namespace {

QLineEdit* LineEditOf(QWidget* widget) {
    // Null for other widgets and for a combo box that is not editable, so callers test the result.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    return nullptr;
}

} // namespace

DataExchange::DataExchange(Dialog& dialog, bool saveAndValidate)
    : dialog_(dialog), save_(saveAndValidate) {}

QString DataExchange::ControlText(int id) const {
    return dialog_.GetDlgItemText(id);
}

void DataExchange::SetControlText(int id, const QString& text) {
    // Only a real change is written, so an edit being typed in keeps its caret.
    if (ControlText(id) != text)
        dialog_.SetDlgItemText(id, text);
}

void DataExchange::Fail(int id, const QString& message) {
    fail_ = true;
    dialog_.GetPrompter().MessageBox(&dialog_, message, QStringLiteral("Quillbeam"),
                                     MessageIcon::Warning, MessageButtons::Ok);
    QWidget* widget = dialog_.GetDlgItem(id);
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* edit = LineEditOf(widget))
        edit->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->selectAll();
}

void DataExchange::Text(int id, QString& value, int maxChars) {
    if (fail_)
        return;
    // The limit is set in both directions, so it is in place before the user types.
    if (maxChars >= 0)
        if (QLineEdit* edit = LineEditOf(dialog_.GetDlgItem(id)))
            LimitText(edit, maxChars);
    if (!save_) {
        SetControlText(id, value);
        return;
    }
    QString text = ControlText(id);
    // Checked again on reading, since a multi-line edit gets no typing limit above. The member is
    // assigned only after the check passes.
    if (maxChars >= 0 && core::MoreCharactersThan(text, maxChars)) {
        Fail(id, QStringLiteral("Please enter no more than %1 characters.").arg(maxChars));
        return;
    }
    value = text;
}

template <class T, class Parse>
void DataExchange::Number(int id, T& value, Parse parse, const QString& message) {
    if (fail_)
        return;
    if (!save_) {
        SetControlText(id, QString::number(value));
        return;
    }
    // "12abc" gives 12 for an integer; "300" gives no byte, so the message is shown and the member
    // is left alone.
    const std::optional<T> parsed = parse(ControlText(id).toStdString());
    if (!parsed) {
        Fail(id, message);
        return;
    }
    value = *parsed;
}

void DataExchange::Int(int id, std::int32_t& value) {
    Number(id, value, core::ParseIntegerField, QStringLiteral("Please enter an integer."));
}

void DataExchange::IntInRange(int id, std::int32_t& value, std::int32_t min, std::int32_t max) {
    Number(
        id, value,
        [min, max](const std::string& text) -> std::optional<std::int32_t> {
            const std::optional<std::int32_t> number = core::ParseIntegerField(text);
            if (!number || *number < min || *number > max)
                return std::nullopt;
            return number;
        },
        QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max));
}

void DataExchange::Byte(int id, std::uint8_t& value) {
    Number(id, value, core::ParseByteField,
           QStringLiteral("Please enter an integer between 0 and 255."));
}

void DataExchange::Check(int id, std::int32_t& value) {
    if (fail_)
        return;
    auto* button = dialog_.Item<QAbstractButton>(id);
    if (!button)
        return;
    // A member of 5 ticks the box, but reading the ticked box back stores 1.
    if (save_)
        value = button->isChecked() ? 1 : 0;
    else if (button->isChecked() != (value != 0))
        button->setChecked(value != 0);
}

void DataExchange::Check(int id, bool& value) {
    // The flag starts from the member, so when the call below returns early the member gets its
    // own value back.
    std::int32_t flag = value ? 1 : 0;
    Check(id, flag);
    value = flag != 0;
}

} // namespace qb::dialogs
