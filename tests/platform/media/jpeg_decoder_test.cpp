#include "platform/media/jpeg_decoder.h"

#include <gtest/gtest.h>

using namespace qb::media;

TEST(JpegDecoder, DisplayScaleIsTheSmallestThatFills) {
    const struct {
        PixelSize image;
        PixelSize target;
        PixelSize expected;
    } cases[] = {
        {{1280, 720}, {906, 536}, {1280, 720}}, // half would be too small
        {{1280, 720}, {640, 480}, {640, 360}},
        {{1280, 720}, {320, 240}, {320, 180}},
        {{1280, 720}, {100, 100}, {160, 90}},
        {{1280, 720}, {10, 10}, {160, 90}}, // an eighth is the smallest there is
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
    EXPECT_FALSE(decoder.readHeader(junk, sizeof junk).has_value());
    const std::uint8_t soiOnly[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(decoder.readHeader(soiOnly, sizeof soiOnly).has_value());
    EXPECT_FALSE(decoder.readHeader(soiOnly, 0).has_value());
}
