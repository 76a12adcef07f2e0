#pragma once
#include <QImage>
#include <QPainter>

#include "capture/kept_overlay.h"
#include "settings/overlay_settings.h"

namespace qb::test {

// The caption and then the watermark drawn onto a whole picture, made anew,
// at the picture's resolution: the whole-picture save of old, which the
// tests and benchmarks hold the camera's save against.
inline void DrawOverlay(QImage& frame, const settings::OverlaySettings& params) {
    capture::KeptOverlay once(frame.dotsPerMeterX(), frame.dotsPerMeterY());
    once.Update(params, frame.size());
    if (once.Empty())
        return;
    QPainter painter(&frame);
    once.Draw(painter);
}

} // namespace qb::test
