#pragma once
#include <optional>

#include <QString>

#include "capture/camera.h"

namespace qb::dialogs {
class Prompter;
}

namespace qb::windows {

// The "Error!" box of a store that could not be read when a camera opened.
void TellSettingsNotRead(dialogs::Prompter& prompter, const std::optional<QString>& why);
// The "Error!" box of the run's first set of settings that could not be
// stored; later ones are in the log only. Also the end of the run's box when
// sets still could not be written.
void TellSettingsNotStored(dialogs::Prompter& prompter,
                           const std::optional<capture::SettingsNotStored>& notStored);
void TellSettingsNotWritten(dialogs::Prompter& prompter, const QString& message);

} // namespace qb::windows
