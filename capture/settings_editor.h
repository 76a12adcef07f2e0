#pragma once
#include "settings/camera_settings.h"

namespace qb::capture {

// Whoever shows a camera's settings for editing (its action panel). A
// scheduled save names its file from what is shown at that moment, so the
// camera asks for it then.
class SettingsEditor {
public:
    // The settings as they are shown, read over `current`: a field that fails
    // its check shows why, and it and the fields after it keep their values
    // from `current`. The message runs a nested event loop, during which the
    // camera may be closed.
    virtual settings::CameraSettings ShownSettings(const settings::CameraSettings& current) = 0;

protected:
    ~SettingsEditor() = default;
};

} // namespace qb::capture
