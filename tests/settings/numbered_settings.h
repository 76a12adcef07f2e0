#pragma once
#include <QString>

#include "settings/camsettings.h"

namespace qb::settings::fixtures {

// A record whose every stored field is derived from n, so that a loaded record
// shows whether it came from one save whole (compare with the n it names in
// watermarkX). The unstored fields stay at their initial values.
inline camsettings NumberedSettings(const QString& url, int n) {
    camsettings s;
    const QString k = QString::number(n);
    s.cameraUrl = url;
    s.autoSave = n & 1;
    s.viewAfterSave = (n >> 1) & 1;
    s.saveSeconds = k;
    s.saveFolder = "/srv/pictures/" + k;
    s.fileName = "cam-" + k;
    s.appendTime = (n >> 2) & 1;
    s.autoFtp = (n >> 3) & 1;
    s.ftpServer = "127.0.0." + QString::number(n % 250 + 1);
    s.ftpSeconds = QString::number(n * 2);
    s.ftpUser = "user" + k;
    s.ftpFolder = "/upload/" + k;
    s.useWatermark = (n >> 4) & 1;
    s.useTransparent = (n >> 5) & 1;
    s.watermarkPath = "/srv/marks/" + k + ".png";
    s.lowRed = static_cast<std::uint8_t>(n);
    s.lowGreen = static_cast<std::uint8_t>(n + 1);
    s.lowBlue = static_cast<std::uint8_t>(n + 2);
    s.highRed = static_cast<std::uint8_t>(n + 3);
    s.highGreen = static_cast<std::uint8_t>(n + 4);
    s.highBlue = static_cast<std::uint8_t>(n + 5);
    s.textX = n + 6;
    s.textY = -n - 7;
    s.watermarkX = n;
    s.watermarkY = -n;
    s.watermarkWidth = n + 8;
    s.watermarkHeight = n + 9;
    s.verticalText = (n >> 6) & 1;
    s.boxWidth = n + 10;
    s.boxHeight = n + 11;
    s.captionText = QString::fromUtf8("Überschrift %1 — ").arg(n).repeated(8);
    s.captionFont.lfHeight = -(n % 40) - 8;
    s.captionFont.lfWeight = n % 2 ? text::kFwBold : 400;
    text::SetFaceName(s.captionFont, "DejaVu Sans");
    s.captionColor =
        text::RGB(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0x40);
    return s;
}

} // namespace qb::settings::fixtures
