#include "platform/imaging/planar_canvas.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace qb::imaging {
namespace {

// JFIF's conversions in 16-bit fixed point, as the JPEG codec does them.
constexpr int kShift = 16;
constexpr int kHalf = 1 << (kShift - 1);

std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

QRgb PixelOf(int y, int cb, int cr) {
    const int b = cb - 128;
    const int r = cr - 128;
    return qRgb(Clamp(y + ((91881 * r + kHalf) >> kShift)),
                Clamp(y + ((-22554 * b - 46802 * r + kHalf) >> kShift)),
                Clamp(y + ((116130 * b + kHalf) >> kShift)));
}

// Luma, and the chroma differences scaled by 2^16 and offset by 128.
int LumaOf(QRgb p) {
    return (19595 * qRed(p) + 38470 * qGreen(p) + 7471 * qBlue(p) + kHalf) >> kShift;
}
int BlueDifferenceOf(QRgb p) {
    return -11059 * qRed(p) - 21709 * qGreen(p) + 32768 * qBlue(p) + (128 << kShift);
}
int RedDifferenceOf(QRgb p) {
    return 32768 * qRed(p) - 27439 * qGreen(p) - 5329 * qBlue(p) + (128 << kShift);
}

// Source over destination, as the raster engine blends a premultiplied pixel.
int Over(int source, int destination, int alpha) {
    const int t = destination * (255 - alpha) + 128;
    return source + ((t + (t >> 8)) >> 8);
}

std::vector<QPoint> InkedCells(const PlanarLayer& layer) {
    constexpr int kCell = kYcbcr420CellSize;
    const QImage& pixels = layer.pixels;
    const int x0 = layer.origin.x();
    const int y0 = layer.origin.y();
    std::vector<QPoint> cells;
    for (int cy = y0 / kCell; cy * kCell < y0 + pixels.height(); ++cy) {
        const int top = std::max(cy * kCell, y0) - y0;
        const int bottom = std::min((cy + 1) * kCell, y0 + pixels.height()) - y0;
        for (int cx = x0 / kCell; cx * kCell < x0 + pixels.width(); ++cx) {
            const int left = std::max(cx * kCell, x0) - x0;
            const int right = std::min((cx + 1) * kCell, x0 + pixels.width()) - x0;
            bool inked = false;
            for (int y = top; y < bottom && !inked; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
                for (int x = left; x < right; ++x)
                    inked |= qAlpha(row[x]) != 0;
            }
            if (inked)
                cells.emplace_back(cx, cy);
        }
    }
    return cells;
}

} // namespace

PlanarLayer DrawPlanarLayer(QSize picture, const QRect& area,
                            const std::function<void(QPainter&)>& draw, int dotsPerMeter) {
    PlanarLayer layer;
    layer.picture = picture;
    const QRect inside = area & QRect(QPoint(0, 0), picture);
    if (inside.isEmpty())
        return layer;
    // Whole 2 x 2 blocks, so that every chroma sample touched is seen whole.
    const int x0 = inside.left() & ~1;
    const int y0 = inside.top() & ~1;
    const int x1 = std::min(picture.width(), (inside.right() + 2) & ~1);
    const int y1 = std::min(picture.height(), (inside.bottom() + 2) & ~1);
    // Drawn on a clear layer: where it stays clear, the picture is untouched,
    // and elsewhere blending the layer over the picture gives what drawing on
    // the picture would (every drawing here blends source over destination).
    QImage pixels(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return layer;
    pixels.fill(Qt::transparent);
    pixels.setDotsPerMeterX(dotsPerMeter);
    pixels.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&pixels);
        painter.translate(-x0, -y0);
        draw(painter);
    }
    layer.origin = QPoint(x0, y0);
    layer.pixels = std::move(pixels);
    layer.inkedCells = InkedCells(layer);
    return layer;
}

void BlendPlanarLayer(const Ycbcr420& picture, const PlanarLayer& layer) {
    if (layer.picture == QSize(picture.width, picture.height))
        BlendPlanarLayer(picture, QPoint(0, 0), layer);
}

void BlendPlanarLayer(const Ycbcr420& part, QPoint partOrigin, const PlanarLayer& layer) {
    if (layer.pixels.isNull())
        return;
    const int px = partOrigin.x();
    const int py = partOrigin.y();
    const int lx = layer.origin.x();
    const int ly = layer.origin.y();
    // Where the layer and the part meet: whole 2 x 2 blocks, as both start even.
    const int x0 = std::max(lx, px);
    const int y0 = std::max(ly, py);
    const int x1 = std::min(lx + layer.pixels.width(), px + part.width);
    const int y1 = std::min(ly + layer.pixels.height(), py + part.height);
    for (int by = y0; by < y1; by += 2) {
        const int rows = std::min(2, y1 - by);
        const QRgb* drawn[2] = {};
        std::uint8_t* luma[2] = {};
        for (int r = 0; r < rows; ++r) {
            drawn[r] = reinterpret_cast<const QRgb*>(layer.pixels.constScanLine(by + r - ly));
            luma[r] = part.plane[0] + static_cast<std::ptrdiff_t>(by + r - py) * part.stride[0];
        }
        const std::ptrdiff_t c = static_cast<std::ptrdiff_t>((by - py) / 2);
        std::uint8_t* blueRow = part.plane[1] + c * part.stride[1];
        std::uint8_t* redRow = part.plane[2] + c * part.stride[2];
        for (int bx = x0; bx < x1; bx += 2) {
            const int columns = std::min(2, x1 - bx);
            const int at = bx - lx; // in the layer's rows
            bool changed = false;
            for (int r = 0; r < rows && !changed; ++r)
                for (int i = 0; i < columns; ++i)
                    changed |= qAlpha(drawn[r][at + i]) != 0;
            if (!changed)
                continue;
            const int here = bx - px; // in the part's rows
            std::uint8_t& cb = blueRow[here / 2];
            std::uint8_t& cr = redRow[here / 2];
            int sumCb = 0, sumCr = 0; // scaled by 2^16
            for (int r = 0; r < rows; ++r) {
                for (int i = 0; i < columns; ++i) {
                    const QRgb top = drawn[r][at + i];
                    const int alpha = qAlpha(top);
                    if (alpha == 0) {
                        // Untouched: its own chroma, not one read back through pixels.
                        sumCb += cb << kShift;
                        sumCr += cr << kShift;
                        continue;
                    }
                    std::uint8_t& y = luma[r][here + i];
                    // Opaque, it is what it covers (Over gives the top exactly).
                    QRgb p = top;
                    if (alpha != 255) {
                        const QRgb under = PixelOf(y, cb, cr);
                        p = qRgb(Over(qRed(top), qRed(under), alpha),
                                 Over(qGreen(top), qGreen(under), alpha),
                                 Over(qBlue(top), qBlue(under), alpha));
                    }
                    y = Clamp(LumaOf(p));
                    sumCb += BlueDifferenceOf(p);
                    sumCr += RedDifferenceOf(p);
                }
            }
            const int count = rows * columns;
            cb = Clamp((sumCb / count + kHalf) >> kShift);
            cr = Clamp((sumCr / count + kHalf) >> kShift);
        }
    }
}

} // namespace qb::imaging
