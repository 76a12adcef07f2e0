// What a camera whose frames lie about their size costs the program, beside a
// friendly camera, in one run:
//
//   bench_hostile_frame [--seconds 20] [--claims 23000x23000] [--fps 8]
//
// Two controls of 906 x 536 px (the live view's 604 x 330 dialog units) shown
// on the offscreen platform: one plays the simulated camera (640 x 480), the
// other a hostile camera (tests/support/hostile_camera.py) that sends one good
// 8 x 8 frame and then only frames of the same 600-odd bytes whose header
// claims --claims pixels, both at --fps. Once a second the hostile camera's
// newest frame is taken and decoded at full size, as a save does. Printed:
// peak resident memory over the run, repaints per second of the friendly view,
// the longest such grab and what it gave, what the hostile view says.
#include <algorithm>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "bench/bench_support.h"
#include "platform/media/frame_source.h"
#include "platform/mediaview/frame_view.h"
#include "tests/platform/media/test_jpeg.h"
#include "tests/support/hostile_camera_process.h"
#include "tests/support/testcam_process.h"

using qb::media::FrameSource;
using qb::mediaview::FrameView;

namespace {

QString Argument(const QStringList& args, const QString& name, const QString& fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = Argument(args, "--seconds", "20").toInt();
    const QString claims = Argument(args, "--claims", "23000x23000");
    const QString fps = Argument(args, "--fps", "8");

    const auto small = qb::test::EncodeTestJpeg({8, 8}, TJSAMP_420);
    const QByteArray frame(reinterpret_cast<const char*>(small.data()), qsizetype(small.size()));
    qb::test::TestcamProcess friendlyCamera;
    qb::test::HostileCameraProcess hostileCamera;
    if (!friendlyCamera.Start({"--size", "640x480", "--fps", fps}) ||
        !hostileCamera.Start(
            {"stream", "--pattern", "G" + QString(10000, u'L'), "--claims", claims, "--fps", fps},
            frame)) {
        std::fprintf(stderr, "cameras did not start: %s %s\n",
                     qPrintable(friendlyCamera.ErrorText()), qPrintable(hostileCamera.ErrorText()));
        return 1;
    }

    FrameSource friendlySource(friendlyCamera.StreamUrl());
    FrameSource hostileSource(hostileCamera.StreamUrl());
    FrameView friendly;
    FrameView hostile;
    friendly.SetSource(&friendlySource);
    hostile.SetSource(&hostileSource);
    for (FrameView* view : {&friendly, &hostile}) {
        view->resize(906, 536);
        view->show();
    }
    const long long peakBefore = qb::bench::PeakResidentKiB();
    friendlySource.Start();
    hostileSource.Start();
    if (!QTest::qWaitFor([&] { return friendlySource.FramesReceived() > 0; }, 10000)) {
        std::fprintf(stderr, "the friendly camera sent no frame\n");
        return 1;
    }

    const auto decodesAtStart = friendly.DisplayDecodes();
    QElapsedTimer run;
    run.start();
    double longestGrabMs = 0;
    std::string grabbed = "nothing";
    QString said;
    qb::media::JpegDecoder decoder;
    while (run.elapsed() < qint64(seconds) * 1000) {
        QTest::qWait(1000);
        QElapsedTimer grab;
        grab.start();
        const auto newest = hostileSource.NewestFrame();
        bool ok = false;
        if (newest) {
            std::vector<std::uint8_t> pixels(std::size_t(newest->size.width) * newest->size.height *
                                             4);
            ok = decoder.DecodeBgrx(newest->jpeg.data(), newest->jpeg.size(), newest->size,
                                    pixels.data(), newest->size.width * 4);
        }
        longestGrabMs = std::max(longestGrabMs, double(grab.nsecsElapsed()) / 1e6);
        if (ok)
            grabbed = std::to_string(newest->size.width) + " x " +
                      std::to_string(newest->size.height) + ", " +
                      std::to_string(newest->jpeg.size()) + " bytes";
        if (!hostile.StatusText().isEmpty())
            said = hostile.StatusText();
    }
    const double elapsed = double(run.elapsed()) / 1000;
    std::printf("| claims | seconds | peak RSS growth MiB | friendly repaints/s | longest grab ms "
                "| grab gave | hostile view said |\n|---|---|---|---|---|---|---|\n");
    std::printf("| %s | %.0f | %.1f | %.1f | %.1f | %s | %s |\n", qPrintable(claims), elapsed,
                double(qb::bench::PeakResidentKiB() - peakBefore) / 1024,
                double(friendly.DisplayDecodes() - decodesAtStart) / elapsed, longestGrabMs,
                grabbed.c_str(), qPrintable(said.simplified()));
    return 0;
}
