#include "windows/settings_boxes.h"

#include "platform/dialogs/prompter.h"

namespace qb::windows {

void TellSettingsNotRead(dialogs::Prompter& prompter, const std::optional<QString>& why) {
    if (why)
        prompter.messageBox(nullptr, *why, QStringLiteral("Error!"), dialogs::MessageIcon::None,
                            dialogs::MessageButtons::Ok);
}

void TellSettingsNotStored(dialogs::Prompter& prompter,
                           const std::optional<capture::SettingsNotStored>& notStored) {
    if (!notStored || !notStored->firstOfTheRun)
        return;
    prompter.messageBox(nullptr,
                        QStringLiteral("The settings could not be saved in %1: %2.\nThey are kept "
                                       "until the program ends.")
                            .arg(notStored->failure.file, notStored->failure.why),
                        QStringLiteral("Error!"), dialogs::MessageIcon::None,
                        dialogs::MessageButtons::Ok);
}

} // namespace qb::windows
