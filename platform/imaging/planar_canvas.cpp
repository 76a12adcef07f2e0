#include "platform/imaging/planar_canvas.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::imaging {
namespace {

std::uint8_t ToByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// JFIF's conversions, as the JPEG codec does them.
QRgb PixelOf(int y, int cb, int cr) {
    const double b = cb - 128.0;
    const double r = cr - 128.0;
    return qRgb(ToByte(y + 1.402 * r), ToByte(y - 0.344136 * b - 0.714136 * r),
                ToByte(y + 1.772 * b));
}

double LumaOf(QRgb p) {
    return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
}
double BlueDifferenceOf(QRgb p) {
    return 128.0 - 0.168736 * qRed(p) - 0.331264 * qGreen(p) + 0.5 * qBlue(p);
}
double RedDifferenceOf(QRgb p) {
    return 128.0 + 0.5 * qRed(p) - 0.418688 * qGreen(p) - 0.081312 * qBlue(p);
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
    QImage pixels(x1 - x0, y1 - y0, QImage::Format_RGB32);
    if (pixels.isNull())
        return;
    pixels.setDotsPerMeterX(dotsPerMeter);
    pixels.setDotsPerMeterY(dotsPerMeter);
    std::uint8_t* const luma = picture.plane[0];
    std::uint8_t* const blue = picture.plane[1];
    std::uint8_t* const red = picture.plane[2];
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y - y0));
        const std::uint8_t* ly = luma + static_cast<std::ptrdiff_t>(y) * picture.stride[0];
        const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(y / 2);
        const std::uint8_t* by = blue + c * picture.stride[1];
        const std::uint8_t* ry = red + c * picture.stride[2];
        for (int x = x0; x < x1; ++x)
            row[x - x0] = PixelOf(ly[x], by[x / 2], ry[x / 2]);
    }
    const QImage before = pixels.copy();
    {
        QPainter painter(&pixels);
        painter.translate(-x0, -y0);
        draw(painter);
    }

    for (int by = y0; by < y1; by += 2) {
        const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(by / 2);
        std::uint8_t* blueRow = blue + c * picture.stride[1];
        std::uint8_t* redRow = red + c * picture.stride[2];
        for (int bx = x0; bx < x1; bx += 2) {
            std::uint8_t& cb = blueRow[bx / 2];
            std::uint8_t& cr = redRow[bx / 2];
            bool changed = false;
            double sumCb = 0, sumCr = 0;
            int count = 0;
            for (int y = by; y < std::min(by + 2, y1); ++y) {
                const auto* now = reinterpret_cast<const QRgb*>(pixels.constScanLine(y - y0));
                const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y - y0));
                std::uint8_t* ly = luma + static_cast<std::ptrdiff_t>(y) * picture.stride[0];
                for (int x = bx; x < std::min(bx + 2, x1); ++x) {
                    const QRgb p = now[x - x0];
                    ++count;
                    if (p == was[x - x0]) {
                        // Unchanged: its own chroma, not one read back through pixels.
                        sumCb += cb;
                        sumCr += cr;
                        continue;
                    }
                    changed = true;
                    ly[x] = ToByte(LumaOf(p));
                    sumCb += BlueDifferenceOf(p);
                    sumCr += RedDifferenceOf(p);
                }
            }
            if (changed) {
                cb = ToByte(sumCb / count);
                cr = ToByte(sumCr / count);
            }
        }
    }
}

} // namespace qb::imaging
