#include "tools/soak/counting_prompter.h"

namespace qb::soak {

dialogs::MessageResult CountingPrompter::messageBox(QWidget*, const QString& text,
                                                    const QString& caption, dialogs::MessageIcon,
                                                    dialogs::MessageButtons) {
    ++shown;
    ++counts[caption];
    lastTexts[caption] = text;
    return dialogs::MessageResult::Ok;
}

std::optional<QString> CountingPrompter::chooseOpenFile(QWidget*,
                                                        const dialogs::FileChooserOptions&) {
    return std::nullopt;
}

std::optional<text::COLORREF> CountingPrompter::chooseColor(QWidget*) {
    return std::nullopt;
}

std::optional<dialogs::FontChoice> CountingPrompter::chooseFont(QWidget*) {
    return std::nullopt;
}

} // namespace qb::soak
