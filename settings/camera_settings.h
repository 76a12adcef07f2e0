#pragma once
#include <cstdint>

#include <QString>

#include "platform/ftp/target.h"
#include "settings/overlay_settings.h"
#include "settings/retention_settings.h"

namespace qb::settings {

// Everything the user sets for one camera; flags hold 0 or 1.
struct CameraSettings {
    QString cameraUrl; // the stream URL, which also names the camera's settings key
    std::int32_t autoSave = 0;
    std::int32_t viewAfterSave = 0;
    QString saveSeconds; // as typed
    QString fileName;
    std::int32_t appendTime = 0;
    std::int32_t autoFtp = 0;
    QString ftpSeconds; // as typed
    QString saveFolder;
    ftp::Target ftp;             // the password is never stored
    OverlaySettings overlay;     // useBox is never stored; captionFont has an empty face
                                 // name until a camera is opened
    RetentionSettings retention; // what "Camera Options" sets

    bool operator==(const CameraSettings&) const = default;
};

// Limits of the action panel's edits, in characters.
inline constexpr int kCameraUrlMaxLength = 256;
inline constexpr int kFileNameMaxLength = 256;
inline constexpr int kFtpServerMaxLength = 256;
inline constexpr int kSaveFolderMaxLength = 255;

} // namespace qb::settings
