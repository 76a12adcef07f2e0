/*
 * Paints a synthetic picture and compresses it to JPEG bytes. CameraScene works from large areas
 * to details and then changes single pixels, drawing its variations from one generator with a
 * fixed seed. CameraJpeg passes the image's rows to TurboJPEG as they lie in memory, so it needs
 * the 32-bit format that CameraScene makes.
 */
#pragma once
// A camera-like frame made here, for the tests and benchmarks of saving.
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdint>
#include <turbojpeg.h>

namespace qb::test {

// A camera-like scene: sky and ground gradients, buildings, a road, a few
// bright details and sensor noise, so the encoder meets real texture.
inline QImage CameraScene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black); // under the soft edge between sky and ground at some heights
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height * 0.55);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(200, 215, 230));
    p.fillRect(QRectF(0, 0, width, height * 0.55), sky);
    QLinearGradient ground(0, height * 0.55, 0, height);
    ground.setColorAt(0, QColor(110, 120, 90));
    ground.setColorAt(1, QColor(60, 70, 45));
    p.fillRect(QRectF(0, height * 0.55, width, height * 0.45), ground);
    // The seed must not be zero: the shifts and XORs below would then give zero forever.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 14; ++i) {
        // Between 4% and 9.9% of the width: 40 to 99 pixels in a picture 1000 wide.
        const qreal w = width * (0.04 + (next() % 60) / 1000.0);
        const qreal h = height * (0.15 + (next() % 300) / 1000.0);
        const qreal x = (next() % 1000) / 1000.0 * width;
        const QRectF building(x, height * 0.55 - h, w, h);
        p.fillRect(building, QColor(100 + next() % 80, 90 + next() % 70, 80 + next() % 60));
        p.setPen(QPen(QColor(40, 40, 50), 1));
        // The steps grow with the building, so there are at most 8 rows of 5 windows at any
        // resolution. Each window fills half a step both ways.
        for (qreal wy = building.top() + 6; wy < building.bottom() - 8; wy += h / 8)
            for (qreal wx = building.left() + 4; wx < building.right() - 6; wx += w / 5)
                p.fillRect(QRectF(wx, wy, w / 10, h / 16), QColor(230, 220, 150));
    }
    p.setBrush(QColor(70, 70, 75));
    p.setPen(Qt::NoPen);
    // The road narrows from 30% of the width at the bottom to 4% at the horizon.
    p.drawPolygon(QPolygonF({QPointF(width * 0.35, height), QPointF(width * 0.48, height * 0.55),
                             QPointF(width * 0.52, height * 0.55), QPointF(width * 0.65, height)}));
    for (int i = 0; i < 20; ++i) {
        p.setBrush(QColor(next() % 256, next() % 256, next() % 256));
        p.drawEllipse(QPointF(next() % width, height * 0.6 + next() % (height * 2 / 5)),
                      width * 0.01 + next() % 20, height * 0.01 + next() % 20);
    }
    // The painter must let go of the image before its rows are written directly.
    p.end();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // From -6 to 6, the same for all three channels, so the noise alters brightness more
            // than hue. The bounds stop wrapping: 253 + 6 becomes 255.
            const int n = static_cast<int>(next() % 13) - 6;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                          qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// Network cameras stream at moderate quality.
inline QByteArray CameraJpeg(const QImage& scene, int subsampling = TJSAMP_420, int quality = 80) {
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // BGRX is how Format_RGB32 pixels lie in memory on a little-endian machine. With out null,
    // TurboJPEG allocates the buffer, which tjFree must release after the copy below.
    tjCompress2(encoder, scene.constBits(), scene.width(), static_cast<int>(scene.bytesPerLine()),
                scene.height(), TJPF_BGRX, &out, &size, subsampling, quality, 0);
    QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

} // namespace qb::test
