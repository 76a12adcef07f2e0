#pragma once
#include <QString>

#include "settings/camera_settings.h"

namespace qb::settings::fixtures {

// A record whose every stored field is derived from n, so that a loaded record
// shows whether it came from one save whole (compare with the n it names in
// watermarkX). The unstored fields stay at their initial values.
inline CameraSettings NumberedSettings(const QString& url, int n) {
    CameraSettings s;
    const QString k = QString::number(n);
    s.cameraUrl = url;
    s.autoSave = n & 1;
    s.viewAfterSave = (n >> 1) & 1;
    s.saveSeconds = k;
    s.saveFolder = "/srv/pictures/" + k;
    s.fileName = "cam-" + k;
    s.appendTime = (n >> 2) & 1;
    s.autoFtp = (n >> 3) & 1;
    s.ftp.server = "127.0.0." + QString::number(n % 250 + 1);
    s.ftpSeconds = QString::number(n * 2);
    s.ftp.user = "user" + k;
    s.ftp.folder = "/upload/" + k;
    s.overlay.useWatermark = (n >> 4) & 1;
    s.overlay.useTransparent = (n >> 5) & 1;
    s.overlay.watermarkPath = "/srv/marks/" + k + ".png";
    s.overlay.lowRed = static_cast<std::uint8_t>(n);
    s.overlay.lowGreen = static_cast<std::uint8_t>(n + 1);
    s.overlay.lowBlue = static_cast<std::uint8_t>(n + 2);
    s.overlay.highRed = static_cast<std::uint8_t>(n + 3);
    s.overlay.highGreen = static_cast<std::uint8_t>(n + 4);
    s.overlay.highBlue = static_cast<std::uint8_t>(n + 5);
    s.overlay.textX = n + 6;
    s.overlay.textY = -n - 7;
    s.overlay.watermarkX = n;
    s.overlay.watermarkY = -n;
    s.overlay.watermarkWidth = n + 8;
    s.overlay.watermarkHeight = n + 9;
    s.overlay.verticalText = (n >> 6) & 1;
    s.overlay.boxWidth = n + 10;
    s.overlay.boxHeight = n + 11;
    s.overlay.captionText = QString::fromUtf8("Überschrift %1 — ").arg(n).repeated(8);
    s.overlay.captionFont.lfHeight = -(n % 40) - 8;
    s.overlay.captionFont.lfWeight = n % 2 ? text::kFwBold : 400;
    text::SetFaceName(s.overlay.captionFont, "DejaVu Sans");
    s.overlay.captionColor =
        text::RGB(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0x40);
    return s;
}

} // namespace qb::settings::fixtures
