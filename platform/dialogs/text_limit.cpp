#include "platform/dialogs/text_limit.h"

#include <QLineEdit>

#include "platform/core/characters.h"

namespace qb::dialogs {

TextLimit::TextLimit(QLineEdit* edit, int maxChars)
    : QValidator(edit), maxChars_(maxChars), acceptedCount_(core::CharacterCount(edit->text())) {
    // The edit's own text already holds the candidate while it validates, so the
    // length before the change is tracked here.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { acceptedCount_ = core::CharacterCount(text); });
}

QValidator::State TextLimit::validate(QString& input, int&) const {
    // Shrinking is always allowed, so an over-long text can still be shortened.
    // A mark that joins the last character adds none and is taken.
    if (core::MoreCharactersThan(input, maxChars_) && core::CharacterCount(input) > acceptedCount_)
        return Invalid;
    return Acceptable;
}

void LimitText(QLineEdit* edit, int maxChars) {
    if (auto* existing = qobject_cast<TextLimit*>(const_cast<QValidator*>(edit->validator()))) {
        existing->SetLimit(maxChars);
        return;
    }
    edit->setValidator(new TextLimit(edit, maxChars));
}

} // namespace qb::dialogs
