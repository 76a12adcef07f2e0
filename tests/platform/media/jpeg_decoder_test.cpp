#include "platform/media/jpeg_decoder.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "tests/platform/media/test_jpeg.h"

using namespace qb::media;

TEST(JpegDecoder, DisplayScaleIsTheSmallestThatFills) {
    const struct {
        PixelSize image;
        PixelSize target;
        PixelSize expected;
    } cases[] = {
        // The default window (906 x 510 shown): 3/4 would fill it, but costs
        // more than full size.
        {{1280, 720}, {906, 536}, {1280, 720}},
        {{1280, 720}, {453, 268}, {640, 360}}, // half the window: 3/8 would fill it too
        {{1280, 720}, {640, 480}, {640, 360}}, // exactly half
        {{1280, 720}, {639, 480}, {640, 360}},
        {{1280, 720}, {641, 480}, {1280, 720}},
        {{1280, 720}, {320, 240}, {320, 180}},
        {{1280, 720}, {100, 100}, {160, 90}},
        {{1280, 720}, {10, 10}, {160, 90}}, // an eighth is the smallest there is
        {{1920, 1080}, {906, 536}, {960, 540}},
        {{3840, 2160}, {906, 536}, {960, 540}},
        {{3840, 2160}, {1812, 1072}, {1920, 1080}},
        {{720, 1280}, {906, 536}, {360, 640}}, // upright: the height decides
        {{640, 480}, {906, 536}, {640, 480}},  // enlarged: full size
        {{640, 480}, {1920, 1080}, {640, 480}},
        {{641, 481}, {321, 241}, {321, 241}}, // sizes round up
        {{640, 480}, {0, 0}, {640, 480}},
    };
    for (const auto& c : cases) {
        const PixelSize s = ChooseDisplayScale(c.image, c.target);
        EXPECT_EQ(s, c.expected) << c.image.width << "x" << c.image.height << " into "
                                 << c.target.width << "x" << c.target.height << " gave " << s.width
                                 << "x" << s.height;
    }
}

TEST(JpegDecoder, RejectsWhatIsNoJpeg) {
    JpegDecoder decoder;
    const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    EXPECT_FALSE(decoder.ReadHeader(junk, sizeof junk).has_value());
    const std::uint8_t soiOnly[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(decoder.ReadHeader(soiOnly, sizeof soiOnly).has_value());
    EXPECT_FALSE(decoder.ReadHeader(soiOnly, 0).has_value());
}

TEST(JpegDecoder, DecodesIntoPlanesOfTheirOwnSizes) {
    const struct {
        int subsampling;
        PixelSize scaled;
        int count;
        PixelSize chroma;
    } cases[] = {
        {TJSAMP_420, {1280, 720}, 3, {640, 360}},
        {TJSAMP_420, {640, 360}, 3, {320, 180}}, // the decoder's own half scale
        {TJSAMP_422, {1280, 720}, 3, {640, 720}},
        {TJSAMP_444, {320, 180}, 3, {320, 180}},
        {TJSAMP_GRAY, {1280, 720}, 1, {}},
    };
    JpegDecoder decoder;
    for (const auto& c : cases) {
        const auto jpeg = qb::test::EncodeTestJpeg({1280, 720}, c.subsampling);
        YcbcrPlanes planes;
        ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), c.scaled, planes))
            << decoder.LastError();
        EXPECT_EQ(planes.size, c.scaled);
        ASSERT_EQ(planes.count, c.count);
        EXPECT_EQ(planes.planeSize[0], c.scaled);
        for (int p = 1; p < c.count; ++p)
            EXPECT_EQ(planes.planeSize[p], c.chroma) << "subsampling " << c.subsampling;
        // The patch's luma: 0.299 * 230 + 0.587 * 40 + 0.114 * 20.
        const int x = c.scaled.width * 3 / 8;
        const int y = c.scaled.height * 2 / 3;
        EXPECT_NEAR(planes.data[0][y * planes.stride[0] + x], 95, 4);
    }
}

TEST(JpegDecoder, ScaledPlanesAreTheWholePictureMadeSmaller) {
    // Each plane decoded at 1/n, the display's choice of precision, against
    // the exact full-size plane averaged over n x n blocks.
    const PixelSize full{1280, 720};
    JpegDecoder decoder;
    for (const int subsampling : {TJSAMP_420, TJSAMP_422, TJSAMP_444}) {
        const auto jpeg = qb::test::EncodeTexturedJpeg(full, subsampling);
        YcbcrPlanes exact;
        ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), full, exact,
                                        JpegDecoder::Quality::Exact));
        for (const int n : {2, 4, 8}) {
            YcbcrPlanes scaled;
            ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(),
                                            {full.width / n, full.height / n}, scaled));
            for (int c = 0; c < 3; ++c) {
                const PixelSize s = scaled.planeSize[c];
                ASSERT_EQ(s.width * n, exact.planeSize[c].width);
                double difference = 0;
                for (int y = 0; y < s.height; ++y) {
                    for (int x = 0; x < s.width; ++x) {
                        int sum = 0;
                        for (int dy = 0; dy < n; ++dy)
                            for (int dx = 0; dx < n; ++dx)
                                sum += exact.data[c][(y * n + dy) * exact.stride[c] + x * n + dx];
                        difference += std::abs(scaled.data[c][y * scaled.stride[c] + x] -
                                               static_cast<double>(sum) / (n * n));
                    }
                }
                EXPECT_LT(difference / (s.width * s.height), 2.0)
                    << "subsampling " << subsampling << ", 1/" << n << ", plane " << c;
            }
        }
    }
}

TEST(JpegDecoder, PlanesKeepTheirBufferFromFrameToFrame) {
    const auto jpeg = qb::test::EncodeTestJpeg({320, 240}, TJSAMP_420);
    JpegDecoder decoder;
    YcbcrPlanes planes;
    ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), {320, 240}, planes));
    const std::uint8_t* buffer = planes.buffer.data();
    ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), {160, 120}, planes));
    ASSERT_TRUE(decoder.DecodeYcbcr(jpeg.data(), jpeg.size(), {320, 240}, planes));
    EXPECT_EQ(planes.buffer.data(), buffer);
}

TEST(JpegDecoder, PlanesAreOnlyForLumaAndChroma) {
    const auto rgb = qb::test::MarkedRgb(qb::test::EncodeTestJpeg({64, 48}, TJSAMP_444));
    JpegDecoder decoder;
    YcbcrPlanes planes;
    EXPECT_FALSE(decoder.DecodeYcbcr(rgb.data(), rgb.size(), {64, 48}, planes));
    std::vector<std::uint8_t> pixels(64 * 48 * 4);
    EXPECT_TRUE(decoder.DecodeBgrx(rgb.data(), rgb.size(), {64, 48}, pixels.data(), 64 * 4))
        << "such a JPEG still decodes to pixels";
    const std::uint8_t junk[] = {0xFF, 0xD8, 'j', 'u', 'n', 'k'};
    EXPECT_FALSE(decoder.DecodeYcbcr(junk, sizeof junk, {64, 48}, planes));
}
