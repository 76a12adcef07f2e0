/*
 * Checks how a LOGFONTA turns into bytes and back, how its face name is cut, how it becomes a
 * QFont and returns, and how colour numbers map to channels. Each test builds its own values, so
 * the tests share no state and can run in any order.
 */
#include "platform/text/colorref.h"
#include "platform/text/logfont.h"

#include <QFontInfo>
#include <gtest/gtest.h>
#include <limits>

using namespace qb::text;

TEST(LogFont, BytesAreLittleEndianInFieldOrder) {
    LOGFONTA f;
    f.lfHeight = -13;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfStrikeOut = 1;
    SetFaceName(f, "DejaVu Sans");
    auto bytes = LogFontToBytes(f);
    // As a 32-bit number -13 is 0xFFFFFFF3, so byte 0 is F3 and the sign fills byte 3 with FF.
    EXPECT_EQ(bytes[0], 0xF3);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[16], 700 & 0xFF);
    EXPECT_EQ(bytes[17], 700 >> 8);
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[22], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[28])), "DejaVu Sans");
    EXPECT_EQ(LogFontFromBytes(bytes.data()), f);
}

TEST(LogFont, FaceNameIsCutWithinThirtyOneBytes) {
    LOGFONTA f;
    SetFaceName(f, QString(40, QChar(0x00E9))); // two bytes each in UTF-8
    // Fifteen characters take 30 bytes. A sixteenth would need 32, and half a character is not
    // kept.
    EXPECT_EQ(FaceName(f), QString(15, QChar(0x00E9)));
}

TEST(LogFont, QtFontRoundTrip) {
    LOGFONTA f;
    f.lfHeight = -17;
    f.lfWeight = 700;
    f.lfUnderline = 1;
    SetFaceName(f, "DejaVu Sans");
    QFont q = QFontFromLogFont(f);
    EXPECT_EQ(QFontInfo(q).family(), "DejaVu Sans");
    EXPECT_EQ(q.pixelSize(), 17);
    EXPECT_TRUE(q.bold());
    LOGFONTA back = LogFontFromQFont(q);
    EXPECT_EQ(back.lfHeight, -17);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_EQ(FaceName(back), "DejaVu Sans");
}

// Stored fonts come from the settings store, where any 32-bit height can stand.
TEST(LogFont, AnyStoredHeightGivesAUsablePixelSize) {
    // Positive heights are divided by 1.25 and truncated: 20 gives 16. Height 1 would give 0, so 1
    // is the floor. The magnitude of the minimum does not fit an int and is clamped.
    const struct {
        std::int32_t height;
        int pixels; // -1: no pixel size set, the default size applies
    } cases[] = {
        {-17, 17},
        {20, 16}, // a cell height includes the leading
        {1, 1},
        {0, -1},
        {std::numeric_limits<std::int32_t>::max(), 1717986917},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        LOGFONTA f;
        f.lfHeight = c.height;
        EXPECT_EQ(QFontFromLogFont(f).pixelSize(), c.pixels) << c.height;
    }
}

TEST(ColorRef, RedIsTheLowestByte) {
    EXPECT_EQ(RGB(255, 0, 0), 0x0000FFu);
    // 0x40 is the lowest byte, hence red.
    EXPECT_EQ(OpaqueColor(0x00FF8040), QColor(0x40, 0x80, 0xFF, 255));
    EXPECT_EQ(ColorRefFrom(QColor(1, 2, 3)), 0x030201u);
}
