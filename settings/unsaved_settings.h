#pragma once
#include <map>
#include <vector>

#include <QString>

#include "settings/camera_settings.h"

namespace qb::settings {

// The settings of cameras whose last save did not reach the disk. They are
// kept for the rest of the run, so that a camera opened again gets what its
// panel showed, and the user is told about the first failure only.
class UnsavedSettings {
public:
    // Keeps the set; true the first time anything is kept in this run.
    bool Keep(const CameraSettings& settings);
    // A later save of the camera went through.
    void Forget(const QString& cameraUrl);
    const CameraSettings* Find(const QString& cameraUrl) const;
    // Every set kept, by key.
    std::vector<CameraSettings> All() const;
    bool Empty() const { return byKey_.empty(); }

private:
    // By the camera's key, which the store compares without regard to case.
    std::map<QString, CameraSettings> byKey_;
    bool told_ = false;
};

} // namespace qb::settings
