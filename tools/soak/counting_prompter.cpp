/*
 * Answers message boxes with Ok and choosers with nullopt, so code waiting for a user goes on, and
 * keeps tallies by caption and owner. While boxes are held, MessageBox() waits in a nested event
 * loop that ReleaseHeldBoxes() quits.
 */
#include "tools/soak/counting_prompter.h"

#include <algorithm>

namespace qb::soak {

dialogs::MessageResult CountingPrompter::MessageBox(QWidget* owner, const QString& text,
                                                    const QString& caption, dialogs::MessageIcon,
                                                    dialogs::MessageButtons,
                                                    const dialogs::BoxOptions&) {
    ++shown_;
    ++counts_[caption];
    lastTexts_[caption] = text;
    const int open = ++openOver_[owner];
    mostOpenOverOneWindow_ = std::max(mostOpenOverOneWindow_, open);
    if (holding_) {
        QEventLoop loop;
        // A loop that has returned leaves a null pointer here; dropping those keeps the list to
        // boxes still open.
        std::erase_if(held_, [](const QPointer<QEventLoop>& l) { return l.isNull(); });
        held_.emplace_back(&loop);
        loop.exec();
    }
    // Dropping the entry at zero leaves no stale owner pointers in the map.
    if (--openOver_[owner] == 0)
        openOver_.remove(owner);
    return dialogs::MessageResult::Ok;
}

void CountingPrompter::ReleaseHeldBoxes() {
    holding_ = false;
    // Nested loops: each returns once the ones opened after it have.
    for (const QPointer<QEventLoop>& loop : held_)
        if (loop)
            loop->quit();
    held_.clear();
}

std::optional<QString> CountingPrompter::ChooseOpenFile(QWidget*,
                                                        const dialogs::FileChooserOptions&) {
    return std::nullopt;
}

std::optional<text::COLORREF> CountingPrompter::ChooseColor(QWidget*) {
    return std::nullopt;
}

std::optional<dialogs::FontChoice> CountingPrompter::ChooseFont(QWidget*) {
    return std::nullopt;
}

} // namespace qb::soak
