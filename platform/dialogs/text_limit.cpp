#include "platform/dialogs/text_limit.h"

#include <QLineEdit>

namespace qb::dialogs {

TextLimit::TextLimit(QLineEdit* edit, int maxChars)
    : QValidator(edit), maxChars_(maxChars), acceptedLength_(edit->text().size()) {
    // The edit's own text already holds the candidate while it validates, so the
    // length before the change is tracked here.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { acceptedLength_ = text.size(); });
}

QValidator::State TextLimit::validate(QString& input, int&) const {
    // Shrinking is always allowed, so an over-long text can still be shortened.
    if (input.size() > maxChars_ && input.size() > acceptedLength_)
        return Invalid;
    return Acceptable;
}

void LimitText(QLineEdit* edit, int maxChars) {
    if (auto* existing = qobject_cast<TextLimit*>(const_cast<QValidator*>(edit->validator()))) {
        existing->setLimit(maxChars);
        return;
    }
    edit->setValidator(new TextLimit(edit, maxChars));
}

} // namespace qb::dialogs
