// Compose-and-save of one frame of pixels against the bare TurboJPEG path on
// the same pixels: full-size decode of the camera's JPEG plus a quality-100
// 4:2:0 encode. Both run in every iteration, so the ratio holds on a busy
// machine. The composition is the whole-picture save made here from the
// product's pieces (bench/pixel_save.h: DrawOverlay, a fresh quality-100 4:2:0
// encoder, the atomic write), as a camera composed a grabbed frame before it
// saved from its JPEG.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/bench_overlay.h"
#include "bench/bench_support.h"
#include "bench/pixel_save.h"
#include "capture/compose.h"
#include "platform/imaging/atomic_file.h"
#include "tests/support/camera_scene.h"
#include "tests/support/draw_overlay.h"

namespace {

using Clock = std::chrono::steady_clock;
using qb::test::CameraJpeg;
using qb::test::CameraScene;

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

    // The frame to compose: the decoded picture, at the resolution frames are drawn at.
    const QImage decoded = qb::bench::PixelSave().Decode(cameraJpeg);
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
        // A fresh frame each time, handed over to be drawn on in place; made
        // outside the timed part, as a grab was.
        QImage frame = decoded.copy();
        const auto t1 = Clock::now();
        const bool saved = qb::bench::PixelSave::Compose(std::move(frame), params, path);
        const auto t2 = Clock::now();
        if (!saved) {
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
        qb::test::DrawOverlay(frame, params);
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
