/*
 * Checks that decoded pictures of various pixel layouts and ranges come out as full-range 4:2:0
 * planes of even size. Uniform builds a source frame with one value per plane, FramePlanes
 * converts it, and ExpectPlane compares each output sample with a value worked out by hand. Two
 * further tests cover the padding of odd pictures and the refusal of an empty one.
 */
#include "platform/media/frame_planes.h"

#include <cstring>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

using namespace qb::media;

namespace {

// A picture of one value per plane, in the given layout.
libav::Frame Uniform(AVPixelFormat format, int width, int height, std::array<int, 3> values,
                     AVColorRange range = AVCOL_RANGE_UNSPECIFIED) {
    // Samples are written side by side in each component's own plane, so only planar layouts fit
    // here; interleaved chroma would be overwritten.
    libav::Frame frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->color_range = range;
    // A fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    for (int c = 0; c < layout->nb_components; ++c) {
        const int plane = layout->comp[c].plane;
        // Chroma sizes round up, so 33 columns halve to 17 and the last luma column still has a
        // chroma sample.
        const int w = c == 0 ? width : AV_CEIL_RSHIFT(width, layout->log2_chroma_w);
        const int h = c == 0 ? height : AV_CEIL_RSHIFT(height, layout->log2_chroma_h);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < w; ++x) {
                // Deeper samples take two bytes each, hence the doubled offset.
                if (layout->comp[c].depth > 8) {
                    const auto v = static_cast<std::uint16_t>(values[c]);
                    std::memcpy(row + 2 * x, &v, 2);
                } else {
                    row[x] = static_cast<std::uint8_t>(values[c]);
                }
            }
        }
    }
    return frame;
}

// Every sample of a plane of the converted picture, padding included.
void ExpectPlane(const YcbcrPlanes& p, int c, int value) {
    // The tolerance of 1 allows for rounding. A failed ASSERT leaves only this function, so the
    // caller goes on to the next plane.
    for (int y = 0; y < p.planeSize[c].height; ++y)
        for (int x = 0; x < p.planeSize[c].width; ++x)
            ASSERT_NEAR(p.data[c][y * p.stride[c] + x], value, 1)
                << "plane " << c << " at " << x << "," << y;
}

} // namespace

TEST(FramePlanes, StretchesLimitedRangeToFullRangeFourTwoZero) {
    // Limited luma stretches as (v - 16) * 255 / 219, so 126 gives 128. Chroma stretches about 128
    // by 255 / 224, so 72 gives 64 and 200 gives 210. The 10-bit 940 is 235 * 4.
    const struct {
        AVPixelFormat format;
        std::array<int, 3> in;
        AVColorRange range;
        std::array<int, 3> out;
    } cases[] = {
        // What cameras send: 8-bit 4:2:0 of limited range, copied and stretched.
        {AV_PIX_FMT_YUV420P, {235, 240, 16}, AVCOL_RANGE_UNSPECIFIED, {255, 255, 0}},
        {AV_PIX_FMT_YUV420P, {16, 128, 128}, AVCOL_RANGE_MPEG, {0, 128, 128}},
        {AV_PIX_FMT_YUV420P, {126, 72, 200}, AVCOL_RANGE_MPEG, {128, 64, 210}},
        // Full range already: as it is.
        {AV_PIX_FMT_YUV420P, {3, 250, 7}, AVCOL_RANGE_JPEG, {3, 250, 7}},
        {AV_PIX_FMT_YUVJ420P, {3, 250, 7}, AVCOL_RANGE_UNSPECIFIED, {3, 250, 7}},
        // Other layouts go through the scaler, which stretches too.
        {AV_PIX_FMT_YUV444P, {235, 128, 128}, AVCOL_RANGE_MPEG, {255, 128, 128}},
        {AV_PIX_FMT_YUV422P, {16, 240, 16}, AVCOL_RANGE_MPEG, {0, 255, 0}},
        {AV_PIX_FMT_YUV420P10LE, {940, 512, 512}, AVCOL_RANGE_MPEG, {255, 128, 128}},
        {AV_PIX_FMT_YUVJ444P, {40, 90, 200}, AVCOL_RANGE_UNSPECIFIED, {40, 90, 200}},
        {AV_PIX_FMT_GRAY8, {235, 0, 0}, AVCOL_RANGE_MPEG, {255, 128, 128}},
    };
    // One converter and one set of planes serve all cases, so anything left over from the previous
    // format or range would show.
    FramePlanes converter;
    YcbcrPlanes planes;
    for (const auto& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        const libav::Frame frame = Uniform(c.format, 33, 17, c.in, c.range);
        ASSERT_TRUE(converter.Convert(*frame, planes));
        EXPECT_EQ(planes.size, (PixelSize{33, 17}));
        EXPECT_EQ(planes.count, 3);
        EXPECT_EQ(planes.planeSize[0], (PixelSize{34, 18}));
        EXPECT_EQ(planes.planeSize[1], (PixelSize{17, 9}));
        for (int p = 0; p < 3; ++p)
            ExpectPlane(planes, p, c.out[p]);
    }
}

TEST(FramePlanes, RepeatsTheLastColumnAndRowOfAnOddPicture) {
    // Full range keeps the samples unchanged, so each output value 10 * y + x names the source
    // sample it came from.
    libav::Frame frame = Uniform(AV_PIX_FMT_YUVJ420P, 3, 3, {0, 128, 128});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(10 * y + x);
    FramePlanes converter;
    YcbcrPlanes planes;
    ASSERT_TRUE(converter.Convert(*frame, planes));
    const std::uint8_t* y = planes.data[0];
    const int s = planes.stride[0];
    // The 3x3 picture becomes 4x4: column 3 repeats column 2, row 3 repeats row 2, and the corner
    // repeats sample (2, 2).
    EXPECT_EQ(y[0 * s + 3], 2);
    EXPECT_EQ(y[2 * s + 3], 22);
    EXPECT_EQ(y[3 * s + 0], 20);
    EXPECT_EQ(y[3 * s + 3], 22);
}

TEST(FramePlanes, RefusesAPictureOfNoSize) {
    // Width and height stay 0 and no buffer is attached, so the conversion must refuse before it
    // reads any samples.
    libav::Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    FramePlanes converter;
    YcbcrPlanes planes;
    EXPECT_FALSE(converter.Convert(*frame, planes));
}
