#pragma once
#include <QRect>
#include <functional>

#include "platform/imaging/ycbcr420.h"

class QPainter;

namespace qb::imaging {

// The resolution a frame without one is drawn at: 96 dpi, as a grabbed frame's header says.
constexpr int kFrameDotsPerMeter = 3780;

// Draws on part of a 4:2:0 picture without converting the rest: `area`,
// widened to whole chroma samples and cut to the picture, becomes pixels of
// `dotsPerMeter` resolution, `draw` paints on them in the picture's
// coordinates (what falls outside the area is cut off), and only the pixels it
// changed go back: their luma, and the chroma of each 2 x 2 block holding one.
void DrawOverPlanes(const Ycbcr420& picture, const QRect& area,
                    const std::function<void(QPainter&)>& draw,
                    int dotsPerMeter = kFrameDotsPerMeter);

} // namespace qb::imaging
