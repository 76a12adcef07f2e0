#pragma once
#include <QString>

namespace qb::app {
class MainWindow;
}
namespace qb::dialogs {
class ScriptedPrompter;
}

namespace qb::screens {

class Snapshots;

// Opens simulated cameras through the main window, as a user would, and takes
// the live view playing, the filled-in action panel, the viewer showing a saved
// frame, the box of a failed upload and a camera's login prompt. Saved frames
// go to saveFolder. Every camera window is closed again before it returns.
void TakeCameraPictures(app::MainWindow& mainWindow, dialogs::ScriptedPrompter& prompter,
                        const QString& saveFolder, Snapshots& shots);

} // namespace qb::screens
