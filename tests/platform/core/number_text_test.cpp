#include "platform/core/number_text.h"

#include <gtest/gtest.h>

using namespace qb::core;

TEST(NumberText, LeadingLongFollowsAtol) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"15", 15},    {" 15", 15}, {"15s", 15}, {"abc", 0},
        {"", 0},       {"-5", -5},  {"0", 0},    {"10 x", 10},
        {"\t\n 7", 7}, {"+8", 8},   {"- 5", 0},  {"4294967297", 1}, // wraps past 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLeadingLong(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, IntegerFieldNeedsDigits) {
    EXPECT_EQ(ParseIntegerField("12abc"), 12);
    EXPECT_EQ(ParseIntegerField("  -25"), -25);
    EXPECT_EQ(ParseIntegerField("-2147483648"), INT32_MIN);
    EXPECT_FALSE(ParseIntegerField("-").has_value());
    EXPECT_FALSE(ParseIntegerField("").has_value());
    EXPECT_FALSE(ParseIntegerField("x1").has_value());
}

TEST(NumberText, ByteFieldIsZeroTo255) {
    EXPECT_EQ(ParseByteField(" +255x"), 255);
    EXPECT_EQ(ParseByteField("0"), 0);
    EXPECT_FALSE(ParseByteField("256").has_value());
    EXPECT_FALSE(ParseByteField("-1").has_value());
    EXPECT_FALSE(ParseByteField("").has_value());
    EXPECT_FALSE(ParseByteField("99999999999999999999").has_value());
}
