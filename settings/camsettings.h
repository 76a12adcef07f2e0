#pragma once
#include <cstdint>

#include <QString>

#include "platform/text/colorref.h"
#include "platform/text/logfont.h"

namespace qb::settings {

// Everything the user sets for one camera. Held by the camera's action panel;
// flags hold 0 or 1.
struct camsettings {
    QString cameraUrl; // the stream URL, which also names the camera's settings key
    std::int32_t autoSave = 0;
    std::int32_t viewAfterSave = 0;
    QString saveSeconds; // as typed
    QString fileName;
    std::int32_t appendTime = 0;
    std::int32_t autoFtp = 0;
    QString ftpServer;
    QString ftpSeconds; // as typed
    QString saveFolder;
    QString ftpPassword; // never stored
    QString ftpUser;
    QString ftpFolder;
    std::int32_t useTransparent = 0;
    std::int32_t useWatermark = 0;
    QString watermarkPath;
    std::int32_t verticalText = 0;
    std::int32_t useBox = 0; // never stored
    std::int32_t watermarkX = 0;
    std::int32_t watermarkY = 0;
    std::int32_t watermarkWidth = 0;
    std::int32_t watermarkHeight = 0;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::int32_t textX = 0;
    std::int32_t textY = 0;
    std::uint8_t highRed = 0;
    std::uint8_t highGreen = 0;
    std::uint8_t highBlue = 0;
    std::uint8_t lowRed = 0;
    std::uint8_t lowGreen = 0;
    std::uint8_t lowBlue = 0;
    QString captionText;
    qb::text::LOGFONTA captionFont;      // empty face name until a camera is opened
    qb::text::COLORREF captionColor = 0; // black

    bool operator==(const camsettings&) const = default;
};

// Limits of the action panel's edits, in characters.
inline constexpr int kCameraUrlMaxLength = 256;
inline constexpr int kFileNameMaxLength = 256;
inline constexpr int kFtpServerMaxLength = 256;
inline constexpr int kSaveFolderMaxLength = 255;

} // namespace qb::settings
