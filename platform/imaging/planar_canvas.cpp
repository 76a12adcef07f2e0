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

} // namespace

void DrawOverPlanes(const Ycbcr420& picture, const QRect& area,
                    const std::function<void(QPainter&)>& draw, int dotsPerMeter) {
    const QRect inside = area & QRect(0, 0, picture.width, picture.height);
    if (inside.isEmpty())
        return;
    // Whole 2 x 2 blocks, so that every chroma sample touched is seen whole.
    const int x0 = inside.left() & ~1;
    const int y0 = inside.top() & ~1;
    const int x1 = std::min(picture.width, (inside.right() + 2) & ~1);
    const int y1 = std::min(picture.height, (inside.bottom() + 2) & ~1);
    // Drawn on a clear layer: where it stays clear, the picture is untouched,
    // and elsewhere blending the layer over the picture gives what drawing on
    // the picture would (every drawing here blends source over destination).
    QImage layer(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    layer.setDotsPerMeterX(dotsPerMeter);
    layer.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&layer);
        painter.translate(-x0, -y0);
        draw(painter);
    }

    for (int by = y0; by < y1; by += 2) {
        const int rows = std::min(2, y1 - by);
        const QRgb* drawn[2] = {};
        std::uint8_t* luma[2] = {};
        for (int r = 0; r < rows; ++r) {
            drawn[r] = reinterpret_cast<const QRgb*>(layer.constScanLine(by + r - y0)) - x0;
            luma[r] = picture.plane[0] + static_cast<std::ptrdiff_t>(by + r) * picture.stride[0];
        }
        const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(by / 2);
        std::uint8_t* blueRow = picture.plane[1] + c * picture.stride[1];
        std::uint8_t* redRow = picture.plane[2] + c * picture.stride[2];
        for (int bx = x0; bx < x1; bx += 2) {
            const int columns = std::min(2, x1 - bx);
            bool changed = false;
            for (int r = 0; r < rows && !changed; ++r)
                for (int i = 0; i < columns; ++i)
                    changed |= qAlpha(drawn[r][bx + i]) != 0;
            if (!changed)
                continue;
            std::uint8_t& cb = blueRow[bx / 2];
            std::uint8_t& cr = redRow[bx / 2];
            int sumCb = 0, sumCr = 0; // scaled by 2^16
            for (int r = 0; r < rows; ++r) {
                for (int i = 0; i < columns; ++i) {
                    const QRgb top = drawn[r][bx + i];
                    const int alpha = qAlpha(top);
                    if (alpha == 0) {
                        // Untouched: its own chroma, not one read back through pixels.
                        sumCb += cb << kShift;
                        sumCr += cr << kShift;
                        continue;
                    }
                    std::uint8_t& y = luma[r][bx + i];
                    const QRgb under = PixelOf(y, cb, cr);
                    const QRgb p = qRgb(Over(qRed(top), qRed(under), alpha),
                                        Over(qGreen(top), qGreen(under), alpha),
                                        Over(qBlue(top), qBlue(under), alpha));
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
