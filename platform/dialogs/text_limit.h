#pragma once
#include <QValidator>

class QLineEdit;

namespace qb::dialogs {

// Stops typing beyond a number of characters (as core::CharacterCount counts
// them) without cutting a longer text that the program put there itself (a read
// of the controls then reports it).
class TextLimit final : public QValidator {
    Q_OBJECT
public:
    TextLimit(QLineEdit* edit, int maxChars);
    State validate(QString& input, int& pos) const override;
    int Limit() const { return maxChars_; }
    void SetLimit(int value) { maxChars_ = value; }

private:
    int maxChars_;
    qsizetype acceptedCount_ = 0; // characters before the change being validated
};

// Applies (or changes) the limit of an edit.
void LimitText(QLineEdit* edit, int maxChars);

} // namespace qb::dialogs
