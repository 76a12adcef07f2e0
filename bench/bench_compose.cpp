// Compose-and-save of one frame against the bare TurboJPEG path on the same
// pixels: full-size decode of the camera's JPEG plus a quality-100 4:2:0
// encode. Both run in every iteration, so the ratio holds on a busy machine.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/bench_overlay.h"
#include "bench/bench_support.h"
#include "capture/compose.h"
#include "platform/imaging/atomic_file.h"
#include "tests/platform/imaging/dib_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A camera-like scene: sky and ground gradients, buildings, a road, a few
// bright details and sensor noise, so the encoder meets real texture.
QImage CameraScene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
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
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 14; ++i) {
        const qreal w = width * (0.04 + (next() % 60) / 1000.0);
        const qreal h = height * (0.15 + (next() % 300) / 1000.0);
        const qreal x = (next() % 1000) / 1000.0 * width;
        const QRectF building(x, height * 0.55 - h, w, h);
        p.fillRect(building, QColor(100 + next() % 80, 90 + next() % 70, 80 + next() % 60));
        p.setPen(QPen(QColor(40, 40, 50), 1));
        for (qreal wy = building.top() + 6; wy < building.bottom() - 8; wy += h / 8)
            for (qreal wx = building.left() + 4; wx < building.right() - 6; wx += w / 5)
                p.fillRect(QRectF(wx, wy, w / 10, h / 16), QColor(230, 220, 150));
    }
    p.setBrush(QColor(70, 70, 75));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(width * 0.35, height), QPointF(width * 0.48, height * 0.55),
                             QPointF(width * 0.52, height * 0.55), QPointF(width * 0.65, height)}));
    for (int i = 0; i < 20; ++i) {
        p.setBrush(QColor(next() % 256, next() % 256, next() % 256));
        p.drawEllipse(QPointF(next() % width, height * 0.6 + next() % (height * 2 / 5)),
                      width * 0.01 + next() % 20, height * 0.01 + next() % 20);
    }
    p.end();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = static_cast<int>(next() % 13) - 6;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                          qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

QByteArray CameraJpeg(const QImage& scene) {
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Network cameras stream at moderate quality.
    tjCompress2(encoder, scene.constBits(), scene.width(), static_cast<int>(scene.bytesPerLine()),
                scene.height(), TJPF_BGRX, &out, &size, TJSAMP_420, 80, 0);
    QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

void BM_ComposeVsDecodeEncode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // QB_BENCH_DIR picks the disk the files go to; the system's temporary folder otherwise.
    const QString base = qEnvironmentVariable("QB_BENCH_DIR");
    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + "/qb-bench-XXXXXX"
                                     : base + "/qb-bench-XXXXXX");
    if (!dir.isValid()) {
        state.SkipWithError("no output folder");
        return;
    }
    const QByteArray cameraJpeg = CameraJpeg(CameraScene(width, height));

    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    std::vector<unsigned char> encoded(tjBufSize(width, height, TJSAMP_420));
    const auto* jpegBytes = reinterpret_cast<const unsigned char*>(cameraJpeg.constData());
    const auto jpegSize = static_cast<unsigned long>(cameraJpeg.size());

    // The grabbed frame: the decoded picture as a 32-bit top-down DIB.
    tjDecompress2(decoder, jpegBytes, jpegSize, pixels.data(), width, width * 4, height, TJPF_BGRX,
                  0);
    const QImage decoded(pixels.data(), width, height, width * 4, QImage::Format_RGB32);
    const QByteArray dib = qb::testing::PackedDibFrom(decoded);
    const qb::settings::OverlaySettings params =
        qb::bench::BenchOverlay(qb::bench::WriteWatermark(dir.path()), width, height);
    const QString path = dir.filePath("frame.jpg");

    const QString writeProbe = dir.filePath("probe.jpg");
    double baselineSeconds = 0, composeSeconds = 0, writeSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tjDecompress2(decoder, jpegBytes, jpegSize, pixels.data(), width, width * 4, height,
                      TJPF_BGRX, 0);
        unsigned char* out = encoded.data();
        unsigned long outSize = encoded.size();
        tjCompress2(encoder, pixels.data(), width, width * 4, height, TJPF_BGRX, &out, &outSize,
                    TJSAMP_420, 100, TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize(outSize);
        const auto tBaselineEnd = Clock::now();
        // A fresh array per frame, handed over as the live view hands over what
        // GrabFrame returned; made outside the timed part, as the grab is.
        QByteArray grabbed(dib.constData(), dib.size());
        const auto t1 = Clock::now();
        const auto status = qb::capture::ComposeAndSaveDib(std::move(grabbed), params, path);
        const auto t2 = Clock::now();
        if (status != qb::capture::ComposeStatus::Saved) {
            state.SkipWithError("compose failed");
            break;
        }
        // The atomic write alone, for a file of the same size: the disk's share.
        qb::imaging::WriteFileAtomically(
            writeProbe, QByteArrayView(reinterpret_cast<const char*>(encoded.data()),
                                       static_cast<qsizetype>(outSize)));
        writeSeconds += std::chrono::duration<double>(Clock::now() - t2).count();
        const double baseline = std::chrono::duration<double>(tBaselineEnd - t0).count();
        const double compose = std::chrono::duration<double>(t2 - t1).count();
        baselineSeconds += baseline;
        composeSeconds += compose;
        state.SetIterationTime(baseline + compose);
    }
    tjDestroy(decoder);
    tjDestroy(encoder);
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && baselineSeconds > 0) {
        state.counters["baseline_ms"] = baselineSeconds / n * 1e3;
        state.counters["compose_ms"] = composeSeconds / n * 1e3;
        state.counters["ratio"] = composeSeconds / baselineSeconds;
        state.counters["write_ms"] = writeSeconds / n * 1e3;
        state.counters["ratio_no_write"] =
            std::max(0.0, composeSeconds - writeSeconds) / baselineSeconds;
    }
}

BENCHMARK(BM_ComposeVsDecodeEncode)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The drawing step alone: font made, caption laid out, watermark file read,
// keyed and scaled, all anew as on every saved frame.
void BM_DrawOverlay(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    const QImage scene = CameraScene(width, height);
    const qb::settings::OverlaySettings params =
        qb::bench::BenchOverlay(qb::bench::WriteWatermark(dir.path()), width, height);
    for (auto _ : state) {
        QImage frame = scene.copy();
        const auto t0 = Clock::now();
        qb::capture::DrawOverlay(frame, params);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

BENCHMARK(BM_DrawOverlay)->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return qb::bench::RunBenchmarks(argc, argv);
}
