#pragma once
#include <QString>

#include "settings/overlay_settings.h"

namespace qb::bench {

// A 64 x 64 PNG watermark in `folder` (a red disc on white; the white is keyed
// away); its path.
QString WriteWatermark(const QString& folder);

// A camera's typical additions: a two-line bold 20 pt caption at (20, 20) and
// the watermark at 64 x 64 in the bottom-right corner with its colour key on.
settings::OverlaySettings BenchOverlay(const QString& watermark, int width, int height);

} // namespace qb::bench
