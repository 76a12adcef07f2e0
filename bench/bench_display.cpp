// The live view's picture, frame by frame, against a bare full-size TurboJPEG
// decode of the same frame in the same iterations (so the ratios hold on a
// busy machine):
// - BM_ScaledDecode: decoding to planes at one of TurboJPEG's scales and
//   scaling to the shown size, at the sizes the default window and one of
//   half its size show: the figures behind media::ChooseDisplayScale;
// - BM_ShownFrame: a FrameView showing each new frame through its window's
//   backing store, the way a camera's frames reach it, with the allocations
//   and page faults per frame;
// - BM_RepaintWithNothingNew: a repaint of a view whose frame is already shown.
// The frames are the simulated camera's, 1280 x 720. Times are the thread's
// CPU time. The views use the offscreen platform unless QT_QPA_PLATFORM says
// otherwise (xcb on an X server).
//
//   bench_display [--pictures FOLDER] [Google Benchmark options]
//
// --pictures writes what the view shows at both sizes, through the program's
// choice of scale and through every other scale, as PNG files, and prints each
// one's mean difference from an exact full-size decode scaled down by Qt's
// area-averaging filter.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <turbojpeg.h>

#include "bench/bench_support.h"
#include "bench/counting_malloc.h"
#include "bench/paint_counter.h"
#include "bench/process_cpu.h"
#include "platform/media/display_scaler.h"
#include "platform/media/frame_source.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/mediaview/frame_view.h"
#include "tests/support/pushed_frames.h"
#include "tools/testcam/frame_source.h"

namespace {

using qb::bench::CpuSeconds;
using qb::media::DisplayScaler;
using qb::media::JpegDecoder;
using qb::media::PixelSize;

constexpr PixelSize kFrame{1280, 720};
constexpr std::size_t kFrames = 40;
// The live view's picture control in the default window, and in a window of
// half its size.
constexpr PixelSize kDefaultView{906, 536};
constexpr PixelSize kHalfView{453, 268};

double ThreadSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The simulated camera's frames: a moving scene, about 108 KiB each.
const std::vector<std::vector<std::uint8_t>>& CameraFrames() {
    static const auto frames = [] {
        qb::testcam::FrameSource camera(kFrame.width, kFrame.height, 25);
        std::vector<std::vector<std::uint8_t>> made;
        for (std::size_t i = 0; i < kFrames; ++i)
            made.push_back(camera.MakeNow()->jpeg);
        return made;
    }();
    return frames;
}

// TurboJPEG alone: the full-size decode a player without scaling does.
class BareDecoder {
public:
    BareDecoder()
        : handle_(tjInitDecompress()), pixels_(std::size_t{4} * kFrame.width * kFrame.height) {}
    ~BareDecoder() { tjDestroy(handle_); }
    BareDecoder(const BareDecoder&) = delete;
    BareDecoder& operator=(const BareDecoder&) = delete;
    void Decode(const std::vector<std::uint8_t>& jpeg) {
        tjDecompress2(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels_.data(),
                      kFrame.width, kFrame.width * 4, kFrame.height, TJPF_BGRX, 0);
    }

private:
    tjhandle handle_;
    std::vector<unsigned char> pixels_;
};

// Where the picture shows in a view of this size (the view's own fitting).
PixelSize Fitted(PixelSize view) {
    if (view.width * kFrame.height <= view.height * kFrame.width)
        return {view.width, (kFrame.height * view.width + kFrame.width / 2) / kFrame.width};
    return {(kFrame.width * view.height + kFrame.height / 2) / kFrame.height, view.height};
}

void BM_ScaledDecode(benchmark::State& state) {
    const tjscalingfactor factor{static_cast<int>(state.range(0)),
                                 static_cast<int>(state.range(1))};
    const PixelSize view{static_cast<int>(state.range(2)), static_cast<int>(state.range(3))};
    const PixelSize decoded{TJSCALED(kFrame.width, factor), TJSCALED(kFrame.height, factor)};
    const PixelSize shown = Fitted(view);
    const auto& frames = CameraFrames();
    BareDecoder bare;
    JpegDecoder decoder;
    qb::media::YcbcrPlanes planes;
    DisplayScaler scaler;
    std::vector<std::uint8_t> pixels(std::size_t{4} * shown.width * shown.height);
    double bareSeconds = 0, decodeSeconds = 0, scaleSeconds = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& jpeg = frames[i++ % frames.size()];
        const double t0 = ThreadSeconds();
        bare.Decode(jpeg);
        const double t1 = ThreadSeconds();
        decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), decoded, planes);
        const double t2 = ThreadSeconds();
        scaler.Scale(planes, shown, DisplayScaler::Filter::Bilinear, pixels.data(),
                     shown.width * 4);
        const double t3 = ThreadSeconds();
        bareSeconds += t1 - t0;
        decodeSeconds += t2 - t1;
        scaleSeconds += t3 - t2;
        state.SetIterationTime(t3 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(
        QStringLiteral("%1x%2 shown at %3x%4%5")
            .arg(decoded.width)
            .arg(decoded.height)
            .arg(shown.width)
            .arg(shown.height)
            .arg(qb::media::ChooseDisplayScale(kFrame, view) == decoded ? " (chosen)" : "")
            .toStdString());
    if (n > 0 && bareSeconds > 0) {
        state.counters["bare_ms"] = bareSeconds / n * 1e3;
        state.counters["decode_ms"] = decodeSeconds / n * 1e3;
        state.counters["scale_ms"] = scaleSeconds / n * 1e3;
        state.counters["decode_ratio"] = decodeSeconds / bareSeconds;
        state.counters["ratio"] = (decodeSeconds + scaleSeconds) / bareSeconds;
    }
}

void ScaledDecodeArgs(benchmark::internal::Benchmark* b) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (const PixelSize view : {kDefaultView, kHalfView}) {
        const PixelSize shown = Fitted(view);
        for (int k = 0; k < count; ++k) {
            const tjscalingfactor f = factors[k];
            // Only scales that need no enlarging, up to full size.
            if (f.num > f.denom || TJSCALED(kFrame.width, f) < shown.width ||
                TJSCALED(kFrame.height, f) < shown.height)
                continue;
            b->Args({f.num, f.denom, view.width, view.height});
        }
    }
}

BENCHMARK(BM_ScaledDecode)->Apply(ScaledDecodeArgs)->UseManualTime()->Unit(benchmark::kMillisecond);

// A shown view of a source whose frames the benchmark pushes.
struct ShownView {
    explicit ShownView(PixelSize size)
        : source(QStringLiteral("http://127.0.0.1:9/video"), nullptr, pushed.Maker()) {
        view.SetSource(&source);
        view.resize(size.width, size.height);
        view.show();
        source.Start();
        for (int i = 0; i < 50 && !view.PictureSeen(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    }
    // Hands the frame over as a receiving thread would.
    void Push(const std::vector<std::uint8_t>& jpeg) { pushed.Push(jpeg, kFrame); }
    // Runs the event loop until the view has shown the frame pushed last.
    void Show() {
        while (view.DisplayDecodes() == decodes)
            QApplication::processEvents();
        decodes = view.DisplayDecodes();
    }
    void Show(const std::vector<std::uint8_t>& jpeg) {
        Push(jpeg);
        Show();
    }
    qb::test::PushedFrames pushed;
    qb::media::FrameSource source;
    qb::mediaview::FrameView view;
    std::uint64_t decodes = 0;
};

// Each iteration is one camera's new frame: with several views, the cameras
// take turns, as frames of several streams reach their views.
void BM_ShownFrame(benchmark::State& state) {
    const PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const auto count = static_cast<std::size_t>(state.range(2));
    const auto& frames = CameraFrames();
    std::vector<std::unique_ptr<ShownView>> views;
    for (std::size_t v = 0; v < count; ++v) {
        views.push_back(std::make_unique<ShownView>(size));
        // Side by side, none covering another.
        views.back()->view.move(static_cast<int>(v % 4) * size.width,
                                static_cast<int>(v / 4) * size.height);
    }
    QApplication::processEvents();
    for (const auto& shown : views) {
        if (!shown->view.PictureSeen()) {
            state.SkipWithError("a view is not seen");
            return;
        }
        for (const auto& jpeg : frames) // warm: buffers made, caches filled
            shown->Show(jpeg);
    }
    BareDecoder bare;
    double bareSeconds = 0, viewSeconds = 0;
    std::uint64_t allocations = 0;
    long faults = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        ShownView& shown = *views[i % count];
        const auto& jpeg = frames[i++ % frames.size()];
        const double t0 = ThreadSeconds();
        bare.Decode(jpeg);
        bareSeconds += ThreadSeconds() - t0;
        // Handing the frame over is the receiving thread's work (its frame
        // buffers are recycled there): left out.
        shown.Push(jpeg);
        const double t1 = ThreadSeconds();
        const std::uint64_t a0 = qb::bench::ThreadAllocations();
        const long f0 = MinorFaults();
        shown.Show();
        allocations += qb::bench::ThreadAllocations() - a0;
        faults += MinorFaults() - f0;
        const double t2 = ThreadSeconds();
        viewSeconds += t2 - t1;
        state.SetIterationTime(t2 - t1);
    }
    // The decoder's share of the allocations, on its own.
    JpegDecoder decoder;
    qb::media::YcbcrPlanes planes;
    const PixelSize decoded = qb::media::ChooseDisplayScale(kFrame, size);
    decoder.DecodeYcbcr(frames[0].data(), frames[0].size(), decoded, planes);
    const std::uint64_t d0 = qb::bench::ThreadAllocations();
    decoder.DecodeYcbcr(frames[1].data(), frames[1].size(), decoded, planes);
    const std::uint64_t decoderAllocations = qb::bench::ThreadAllocations() - d0;

    const double n = static_cast<double>(state.iterations());
    state.SetLabel(
        QStringLiteral("%1 platform").arg(QGuiApplication::platformName()).toStdString());
    if (n > 0 && bareSeconds > 0) {
        state.counters["bare_ms"] = bareSeconds / n * 1e3;
        state.counters["frame_ms"] = viewSeconds / n * 1e3;
        state.counters["ratio"] = viewSeconds / bareSeconds;
        state.counters["allocs"] = static_cast<double>(allocations) / n;
        state.counters["decoder_allocs"] = static_cast<double>(decoderAllocations);
        state.counters["faults"] = static_cast<double>(faults) / n;
    }
}

BENCHMARK(BM_ShownFrame)
    ->ArgNames({"width", "height", "views"})
    ->Args({kDefaultView.width, kDefaultView.height, 1})
    ->Args({kHalfView.width, kHalfView.height, 1})
    ->Args({kDefaultView.width, kDefaultView.height, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RepaintWithNothingNew(benchmark::State& state) {
    ShownView shown(kDefaultView);
    shown.Show(CameraFrames().front());
    qb::bench::PaintCounter counter;
    shown.view.installEventFilter(&counter);
    const std::uint64_t decodes = shown.view.DisplayDecodes();
    double seconds = 0;
    for (auto _ : state) {
        const std::uint64_t paints = counter.paints;
        const double t0 = ThreadSeconds();
        shown.view.update();
        while (counter.paints == paints)
            QApplication::processEvents();
        const double t1 = ThreadSeconds();
        seconds += t1 - t0;
        state.SetIterationTime(t1 - t0);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["repaint_ms"] = seconds / n * 1e3;
        state.counters["decodes"] = static_cast<double>(shown.view.DisplayDecodes() - decodes) / n;
    }
}

BENCHMARK(BM_RepaintWithNothingNew)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mean absolute difference of two pictures of one size, over the colour bytes.
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = a.constScanLine(y);
        const auto* pb = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x)
            if (x % 4 != 3)
                sum += std::abs(pa[x] - pb[x]);
    }
    return sum / (3.0 * a.width() * a.height());
}

// What the view shows at both sizes, from every scale, against a reference.
int WritePictures(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const auto& jpeg = CameraFrames().front();
    JpegDecoder decoder;
    QImage full(kFrame.width, kFrame.height, QImage::Format_RGB32);
    decoder.DecodeBgrx(jpeg.data(), jpeg.size(), kFrame, full.bits(),
                       static_cast<int>(full.bytesPerLine()));
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::printf("| view | decoded at | mean difference from the reference | picture "
                "|\n|---|---|---|---|\n");
    for (const PixelSize view : {kDefaultView, kHalfView}) {
        const PixelSize shown = Fitted(view);
        const QImage reference =
            full.scaled(shown.width, shown.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString referencePath =
            QStringLiteral("%1/%2x%3-reference.png").arg(folder).arg(shown.width).arg(shown.height);
        reference.save(referencePath);
        for (int k = 0; k < count; ++k) {
            const tjscalingfactor f = factors[k];
            const PixelSize decoded{TJSCALED(kFrame.width, f), TJSCALED(kFrame.height, f)};
            if (f.num > f.denom || decoded.width < shown.width || decoded.height < shown.height)
                continue;
            qb::media::YcbcrPlanes planes;
            decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), decoded, planes);
            QImage picture(shown.width, shown.height, QImage::Format_RGB32);
            DisplayScaler().Scale(planes, shown, DisplayScaler::Filter::Bilinear, picture.bits(),
                                  static_cast<int>(picture.bytesPerLine()));
            const bool chosen = qb::media::ChooseDisplayScale(kFrame, view) == decoded;
            const QString path = QStringLiteral("%1/%2x%3-from-%4x%5%6.png")
                                     .arg(folder)
                                     .arg(shown.width)
                                     .arg(shown.height)
                                     .arg(decoded.width)
                                     .arg(decoded.height)
                                     .arg(chosen ? "-chosen" : "");
            picture.save(path);
            std::printf("| %dx%d | %d/%d (%dx%d)%s | %.2f | %s |\n", shown.width, shown.height,
                        f.num, f.denom, decoded.width, decoded.height, chosen ? ", chosen" : "",
                        MeanDifference(picture, reference), qPrintable(path));
        }
        std::printf("| %dx%d | reference | 0 | %s |\n", shown.width, shown.height,
                    qPrintable(referencePath));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--pictures")
            return WritePictures(QString::fromLocal8Bit(argv[i + 1]));
    return qb::bench::RunBenchmarks(argc, argv);
}
