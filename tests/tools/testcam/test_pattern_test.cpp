#include "tools/testcam/test_pattern.h"

#include <vector>

#include <gtest/gtest.h>

using namespace qb::testcam;

TEST(TestPattern, PatchesAndFrameBitsAreWhereTheHeaderSays) {
    for (auto [width, height] : {std::pair{320, 240}, std::pair{1280, 720}}) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        const std::uint64_t number = 0xA5C3;
        TestPattern(width, height).Render(pixels.data(), number, "12:34:56.789");
        auto at = [&](std::pair<int, int> xy) {
            const std::uint8_t* p =
                &pixels[(static_cast<std::size_t>(xy.second) * width + xy.first) * 4];
            return Rgb{p[2], p[1], p[0]};
        };
        for (const ColorPatch& patch : kColorPatches) {
            const Rgb c = at(RegionCentre(patch.area, width, height));
            EXPECT_EQ(c.r, patch.color.r) << patch.name;
            EXPECT_EQ(c.g, patch.color.g) << patch.name;
            EXPECT_EQ(c.b, patch.color.b) << patch.name;
        }
        std::uint64_t read = 0;
        for (int bit = 0; bit < kFrameBitCount; ++bit)
            read = read * 2 + (at(FrameBitCentre(bit, width, height)).g == 255 ? 1 : 0);
        EXPECT_EQ(read, number);
    }
}

TEST(TestPattern, TheBarMovesWithTheFrame) {
    const int width = 320;
    const int height = 240;
    const TestPattern pattern(width, height);
    auto barColumn = [&](std::uint64_t number) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        pattern.Render(pixels.data(), number, "");
        const int y = RegionCentre(kBarBand, width, height).second;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            if (p[2] == kBarColor.r && p[1] == kBarColor.g && p[0] == kBarColor.b)
                return x;
        }
        return -1;
    };
    EXPECT_GE(barColumn(1), 0);
    EXPECT_NE(barColumn(1), barColumn(2));
}
