#pragma once
#include <QRect>
#include <functional>

#include "platform/imaging/ycbcr420.h"

class QPainter;

namespace qb::imaging {

// The resolution a frame without one is drawn at: 96 dpi, as a grabbed frame's header says.
constexpr int kFrameDotsPerMeter = 3780;

// Draws on part of a 4:2:0 picture without converting the rest: `draw`
// paints, in the picture's coordinates, on a clear layer over `area` (widened
// to whole chroma samples and cut to the picture; what falls outside is cut
// off) at `dotsPerMeter` resolution. Only where it painted is the picture
// touched: those pixels become colour, take the layer blended over them and go
// back, their luma, and the chroma of each 2 x 2 block holding one. Drawing
// must blend source over destination, as pens, text and images do by default.
void DrawOverPlanes(const Ycbcr420& picture, const QRect& area,
                    const std::function<void(QPainter&)>& draw,
                    int dotsPerMeter = kFrameDotsPerMeter);

} // namespace qb::imaging
