#include "windows/settings_boxes.h"

#include "platform/dialogs/prompter.h"

namespace qb::windows {

void TellSettingsNotRead(dialogs::Prompter& prompter, const std::optional<QString>& why) {
    if (why)
        prompter.MessageBox(nullptr, *why, QStringLiteral("Error!"), dialogs::MessageIcon::None,
                            dialogs::MessageButtons::Ok);
}

void TellSettingsNotStored(dialogs::Prompter& prompter,
                           const std::optional<capture::SettingsNotStored>& notStored) {
    if (!notStored || !notStored->firstOfTheRun)
        return;
    prompter.MessageBox(nullptr, notStored->message, QStringLiteral("Error!"),
                        dialogs::MessageIcon::None, dialogs::MessageButtons::Ok);
}

void TellSettingsNotWritten(dialogs::Prompter& prompter, const QString& message) {
    if (!message.isEmpty())
        prompter.MessageBox(nullptr, message, QStringLiteral("Error!"), dialogs::MessageIcon::None,
                            dialogs::MessageButtons::Ok);
}

} // namespace qb::windows
