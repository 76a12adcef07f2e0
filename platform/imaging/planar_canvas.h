#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

#include "platform/imaging/ycbcr420.h"

class QPainter;

namespace qb::imaging {

// The resolution a camera's frame is drawn at: 96 dpi (a save takes none from the JPEG).
constexpr int kFrameDotsPerMeter = 3780;

// What a drawing leaves on a clear layer over part of a 4:2:0 picture of
// `picture` size, kept to be blended into any number of such pictures.
struct PlanarLayer {
    QSize picture;
    QPoint origin; // the layer's top-left pixel in the picture: even, whole chroma blocks
    QImage pixels; // premultiplied; null when nothing of the area lies in the picture
    // The picture's cells (kYcbcr420CellSize a side, in cells from the top
    // left) where the layer is not clear, row by row.
    std::vector<QPoint> inkedCells;
};

// Draws with `draw`, in the picture's coordinates, on a clear layer over
// `area` (widened to whole chroma samples and cut to the picture; what falls
// outside is cut off) at `dotsPerMeter` resolution. Drawing must blend source
// over destination, as pens, text and images do by default.
PlanarLayer DrawPlanarLayer(QSize picture, const QRect& area,
                            const std::function<void(QPainter&)>& draw,
                            int dotsPerMeter = kFrameDotsPerMeter);

// Blends the layer over a picture of the size it was drawn for (any other is
// left as it is). Only where it is not clear is the picture touched: those
// pixels become colour, take the layer blended over them and go back, their
// luma, and the chroma of each 2 x 2 block holding one.
void BlendPlanarLayer(const Ycbcr420& picture, const PlanarLayer& layer);
// The same over a part of such a picture: `part` holds the pixels from
// `partOrigin` (both coordinates even) on; what of the layer falls outside it
// is left out.
void BlendPlanarLayer(const Ycbcr420& part, QPoint partOrigin, const PlanarLayer& layer);

} // namespace qb::imaging
