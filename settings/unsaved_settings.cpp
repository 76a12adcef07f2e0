/*
 * Holds the latest settings per camera in a map keyed by the case-folded URL, which lookups fold
 * in the same way.
 */
#include "settings/unsaved_settings.h"

#include <utility>

namespace qb::settings {

bool UnsavedSettings::Keep(const CameraSettings& settings) {
    byKey_.insert_or_assign(settings.cameraUrl.toCaseFolded(), settings);
    // exchange returns the previous told_, so later calls give false even after Forget has emptied
    // the map.
    return !std::exchange(told_, true);
}

void UnsavedSettings::Forget(const QString& cameraUrl) {
    byKey_.erase(cameraUrl.toCaseFolded());
}

const CameraSettings* UnsavedSettings::Find(const QString& cameraUrl) const {
    const auto found = byKey_.find(cameraUrl.toCaseFolded());
    // The pointer is valid until that camera is forgotten.
    return found == byKey_.end() ? nullptr : &found->second;
}

std::vector<CameraSettings> UnsavedSettings::All() const {
    std::vector<CameraSettings> all;
    all.reserve(byKey_.size());
    for (const auto& [key, settings] : byKey_)
        all.push_back(settings);
    return all;
}

} // namespace qb::settings
