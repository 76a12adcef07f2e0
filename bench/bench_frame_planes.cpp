// The RTSP worker's hand-over of a decoded picture: into full-range 4:2:0
// planes, against a plain copy of the same bytes (the bare path).
#include <cstring>

#include <QCoreApplication>

#include "bench/bench_support.h"
#include "platform/media/frame_planes.h"

extern "C" {
#include <libavutil/imgutils.h>
}

using namespace qb::media;

namespace {

// The size, format and range must be set before av_frame_get_buffer, which works out the planes
// from them. The 0 lets FFmpeg pick the alignment, so a plane's linesize can be larger than its
// visible width.
libav::Frame Picture(int width, int height, AVPixelFormat format, AVColorRange range) {
    libav::Frame frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    frame->color_range = range;
    av_frame_get_buffer(frame.get(), 0);
    // Fills whole rows, padding included, with a pattern that wraps at 256: x = 40, y = 0 gives
    // 280, stored as 24.
    for (int c = 0; c < 3 && frame->data[c]; ++c)
        for (int y = 0; y < (c == 0 ? height : height / 2); ++y)
            for (int x = 0; x < frame->linesize[c]; ++x)
                frame->data[c][y * frame->linesize[c] + x] = static_cast<std::uint8_t>(x * 7 + y);
    return frame;
}

// The width is the benchmark's argument and the height follows at 16:9, so 1280 gives 720. Frame,
// converter and planes are made once, outside the loop, which leaves only the conversion timed.
void Convert(benchmark::State& state, AVPixelFormat format, AVColorRange range) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 9 / 16;
    const libav::Frame frame = Picture(width, height, format, range);
    FramePlanes converter;
    YcbcrPlanes planes;
    for (auto _ : state) {
        converter.Convert(*frame, planes);
        benchmark::DoNotOptimize(planes.data[0]);
    }
}

void PlainCopy(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 9 / 16;
    const libav::Frame frame = Picture(width, height, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG);
    // A luma plane and two quarter-size chroma planes: 1280 x 720 needs 921600 + 2 x 230400 =
    // 1382400 bytes.
    std::vector<std::uint8_t> out(std::size_t(width) * height * 3 / 2);
    // Copies row by row because the source steps by linesize while the output is packed and steps
    // by the visible width w.
    for (auto _ : state) {
        std::uint8_t* to = out.data();
        for (int c = 0; c < 3; ++c) {
            const int w = c == 0 ? width : width / 2;
            for (int y = 0; y < (c == 0 ? height : height / 2); ++y, to += w)
                std::memcpy(to, frame->data[c] + y * frame->linesize[c], std::size_t(w));
        }
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK_CAPTURE(Convert, limited_420, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG)
    ->Arg(1280)
    ->Arg(1920)
    ->Arg(3840);
BENCHMARK_CAPTURE(Convert, full_420, AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG)
    ->Arg(1280)
    ->Arg(1920)
    ->Arg(3840);
BENCHMARK_CAPTURE(Convert, limited_422_scaled, AV_PIX_FMT_YUV422P, AVCOL_RANGE_MPEG)->Arg(1280);
BENCHMARK(PlainCopy)->Arg(1280)->Arg(1920)->Arg(3840);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return qb::bench::RunBenchmarks(argc, argv);
}
