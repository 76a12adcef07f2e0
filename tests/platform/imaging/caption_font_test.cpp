#include <gtest/gtest.h>

#include <QFontInfo>
#include <limits>

#include "platform/imaging/caption_font.h"

namespace qb::imaging {
namespace {

text::LOGFONTA Font(const char* face, std::int32_t height, std::int32_t weight = 400) {
    text::LOGFONTA lf;
    text::SetFaceName(lf, QString::fromUtf8(face));
    lf.lfHeight = height;
    lf.lfWeight = weight;
    return lf;
}

TEST(CaptionFont, SizeIsTheHeightInPointsEitherSign) {
    for (std::int32_t height : {-13, 13}) {
        const auto font = CaptionFont(Font("DejaVu Sans", height));
        ASSERT_TRUE(font);
        EXPECT_EQ(QFontInfo(*font).family(), "DejaVu Sans");
        EXPECT_DOUBLE_EQ(font->pointSizeF(), 13.0);
    }
}

TEST(CaptionFont, StyleBitsFromTheRecord) {
    auto lf = Font("DejaVu Sans", -13, 700);
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    const auto styled = CaptionFont(lf);
    ASSERT_TRUE(styled);
    EXPECT_TRUE(styled->bold());
    EXPECT_TRUE(styled->italic());
    EXPECT_TRUE(styled->underline());
    EXPECT_TRUE(styled->strikeOut());

    const auto semiBold = CaptionFont(Font("DejaVu Sans", -13, 600));
    ASSERT_TRUE(semiBold);
    EXPECT_FALSE(semiBold->bold());
    EXPECT_FALSE(semiBold->italic());
    EXPECT_FALSE(semiBold->underline());
    EXPECT_FALSE(semiBold->strikeOut());
}

TEST(CaptionFont, MissingFaceFallsBackToSansSerif) {
    for (const char* face : {"No Such Face Anywhere", ""}) {
        SCOPED_TRACE(face);
        const auto font = CaptionFont(Font(face, -13));
        ASSERT_TRUE(font);
        // DejaVu Sans is the system's sans-serif face on the test machines.
        EXPECT_EQ(QFontInfo(*font).family(), "DejaVu Sans");
    }
}

TEST(CaptionFont, NoFontForZeroOrAbsurdSizes) {
    EXPECT_FALSE(CaptionFont(Font("DejaVu Sans", 0)));
    EXPECT_FALSE(CaptionFont(Font("DejaVu Sans", std::numeric_limits<std::int32_t>::min())));
    EXPECT_FALSE(CaptionFont(Font("DejaVu Sans", std::numeric_limits<std::int32_t>::max())));
    EXPECT_TRUE(CaptionFont(Font("DejaVu Sans", -static_cast<std::int32_t>(kMaxCaptionPoints))));
}

} // namespace
} // namespace qb::imaging
