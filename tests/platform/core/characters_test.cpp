#include "platform/core/characters.h"

#include <gtest/gtest.h>

using namespace qb::core;

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Characters, CountsWhatTheUserTakesForOneCharacter) {
    struct Case {
        const char* what;
        QString text;
        qsizetype characters;
    } cases[] = {
        {"empty", "", 0},
        {"plain letters", "abc", 3},
        {"a letter outside the basic plane", U("\xF0\x9D\x90\x80"), 1},
        {"an emoji", U("\xF0\x9F\x98\x80"), 1},
        {"an emoji with a skin tone", U("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1},
        {"a family joined by zero-width joiners",
         U("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), 1},
        {"a flag", U("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1},
        {"e with a combining acute", U("e\xCC\x81"), 1},
        {"a with two combining marks", U("a\xCC\x88\xCC\xB1"), 1},
        {"Hangul jamo making one syllable", U("\xE1\x84\x80\xE1\x85\xA1"), 1},
        {"CR LF", "\r\n", 1},
        {"LF CR", "\n\r", 2},
        {"mixed", U("x\xF0\x9F\x98\x80y e\xCC\x81"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CharacterCount(c.text), c.characters);
        EXPECT_FALSE(MoreCharactersThan(c.text, c.characters));
        if (c.characters > 0) {
            EXPECT_TRUE(MoreCharactersThan(c.text, c.characters - 1));
        }
    }
}

TEST(Characters, FirstCharactersNeverCutsOneInTwo) {
    const QString family =
        U("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = U("e\xCC\x81");
    struct Case {
        const char* what;
        QString text;
        qsizetype count;
        QString first;
    } cases[] = {
        {"plain", "abcdef", 4, "abcd"},
        {"shorter than the count", "ab", 4, "ab"},
        {"zero", "ab", 0, ""},
        {"an emoji at the cut", "ab" + family + "c", 3, "ab" + family},
        {"an emoji just past the cut", "abc" + family, 3, "abc"},
        {"a combining mark at the cut", "ab" + accented + "x", 3, "ab" + accented},
        {"a mark never left behind", "abc" + accented, 3, "abc"},
        {"CR LF at the cut", "ab\r\ncd", 3, "ab\r\n"},
        {"as many UTF-16 units as the count", family, 2, family},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirstCharacters(c.text, c.count), c.first);
    }
}
