#include <gtest/gtest.h>

#include <QFontInfo>
#include <functional>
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

TEST(KeptCaptionFont, MadeAgainOnlyWhenAFieldItReadsChanges) {
    KeptCaptionFont kept;
    text::LOGFONTA current = Font("DejaVu Sans", -13);
    ASSERT_TRUE(kept.For(current));
    ASSERT_EQ(kept.Made(), 1);
    struct Step {
        const char* what;
        std::function<void(text::LOGFONTA&)> change;
        bool madeAgain;
    };
    const Step steps[] = {
        {"nothing", [](text::LOGFONTA&) {}, false},
        {"the same height, other sign", [](text::LOGFONTA& f) { f.lfHeight = 13; }, false},
        {"another height", [](text::LOGFONTA& f) { f.lfHeight = 20; }, true},
        {"heavier, not yet bold", [](text::LOGFONTA& f) { f.lfWeight = 600; }, false},
        {"bold", [](text::LOGFONTA& f) { f.lfWeight = 700; }, true},
        {"bolder", [](text::LOGFONTA& f) { f.lfWeight = 900; }, false},
        {"italic", [](text::LOGFONTA& f) { f.lfItalic = 1; }, true},
        {"italic, another value", [](text::LOGFONTA& f) { f.lfItalic = 255; }, false},
        {"underline", [](text::LOGFONTA& f) { f.lfUnderline = 1; }, true},
        {"strike-out", [](text::LOGFONTA& f) { f.lfStrikeOut = 1; }, true},
        {"another face", [](text::LOGFONTA& f) { text::SetFaceName(f, "DejaVu Serif"); }, true},
        {"fields it does not read",
         [](text::LOGFONTA& f) {
             f.lfWidth = 7;
             f.lfCharSet = 2;
             f.lfQuality = 4;
         },
         false},
        {"no size", [](text::LOGFONTA& f) { f.lfHeight = 0; }, true},
        {"still no size", [](text::LOGFONTA&) {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(current);
        const int made = kept.Made();
        const std::optional<QFont>& font = kept.For(current);
        EXPECT_EQ(kept.Made() - made, step.madeAgain ? 1 : 0);
        // What is kept is what CaptionFont makes of these fields.
        const std::optional<QFont> fresh = CaptionFont(current);
        ASSERT_EQ(font.has_value(), fresh.has_value());
        if (fresh) {
            EXPECT_EQ(*font, *fresh);
        }
    }
}

} // namespace
} // namespace qb::imaging
