/*
 * Answers prompts without opening a window: each call is recorded first, then a chooser takes the
 * front entry of its queue.
 */
#include "platform/dialogs/prompter.h"

namespace qb::dialogs {

MessageResult ScriptedPrompter::MessageBox(QWidget* owner, const QString& text,
                                           const QString& caption, MessageIcon icon, MessageButtons,
                                           const BoxOptions& options) {
    // The hook gets this local copy, so it may raise another box, whose append can move the list's
    // storage. The record is already in messages when the hook runs.
    ShownMessage shown{text, caption, icon, owner, options};
    messages.append(shown);
    if (whileMessageOpen)
        whileMessageOpen(shown);
    return MessageResult::Ok;
}

std::optional<QString> ScriptedPrompter::ChooseOpenFile(QWidget*,
                                                        const FileChooserOptions& options) {
    fileChooserCalls.append(options);
    // A queued nullopt scripts a Cancel between answers.
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<text::COLORREF> ScriptedPrompter::ChooseColor(QWidget*) {
    ++colorChooserCalls;
    return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.takeFirst();
}

std::optional<FontChoice> ScriptedPrompter::ChooseFont(QWidget*) {
    ++fontChooserCalls;
    return fontAnswers.isEmpty() ? std::nullopt : fontAnswers.takeFirst();
}

} // namespace qb::dialogs
