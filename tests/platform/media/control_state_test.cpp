/*
 * Pins the byte stream that holds a control's state: the exact bytes written for the defaults, and
 * how changed or damaged streams are read back. ExpectedDefaultBytes is the hand-written
 * reference. The first test holds the writer to it; the later ones alter a copy at fixed offsets
 * and parse the result, so a change to the table's layout also moves the offsets they use.
 */
#include "platform/media/control_state.h"

#include <gtest/gtest.h>

using namespace qb::media;

namespace {

// The initial state, byte by byte.
QByteArray ExpectedDefaultBytes() {
    // After the 16-byte header each value is a two-byte tag, low byte first, then its data: two
    // bytes for tag 11, four for tag 3, and for tag 8 a four-byte count and UTF-16 text. The count
    // covers the terminator, so "none" has 10: five units of two bytes.
    const unsigned char
        bytes[] =
            {
                0,   0, 0,    0,    0x00, 0x03, 0,   0, 0xA3, 0x5D, 0,   0, 0x66, 0x37,
                0,   0,                                 // 0, 768, extent
                8,   0, 2,    0,    0,    0,    0,   0, // ""
                11,  0, 0xFF, 0xFF,                     // true
                8,   0, 10,   0,    0,    0,    'n', 0, 'o',  0,    'n', 0, 'e',  0,
                0,   0,                                 // "none"
                11,  0, 0,    0,                        // false
                3,   0, 30,   0,    0,    0,            // 30
                8,   0, 2,    0,    0,    0,    0,   0, // ""
                8,   0, 2,    0,    0,    0,    0,   0, // ""
                3,   0, 0x98, 0x3A, 0,    0,            // 15000
                8,   0, 22,   0,    0,    0,    'a', 0, 'u',  0,    't', 0, 'o',  0,
                '-', 0, 's',  0,    'e',  0,    'n', 0, 's',  0,    'e', 0, 0,    0, // "auto-sense"
                11,  0, 0xFF, 0xFF,                                                  // true
                8,   0, 2,    0,    0,    0,    0,   0,                              // ""
                11,  0, 0,    0,    11,   0,    0,   0, 11,   0,    0,   0,          // false x3
                8,   0, 2,    0,    0,    0,    0,   0,                              // ""
                3,   0, 0,    0,    0,    0,                                         // 0
            };
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

TEST(ControlState, DefaultStreamIsTheExact142Bytes) {
    const QByteArray bytes = DefaultControlState();
    EXPECT_EQ(bytes.size(), 142);
    EXPECT_EQ(bytes.toHex(' '), ExpectedDefaultBytes().toHex(' '));
    const ControlState state = ParseControlState(bytes);
    EXPECT_EQ(state, ControlState{});
    EXPECT_EQ(state.NetworkTimeoutMs(), 15000);
    EXPECT_EQ(state.extentWidth, 23971);
    EXPECT_EQ(state.extentHeight, 14182);
}

TEST(ControlState, ParsesChangedValues) {
    QByteArray bytes = ExpectedDefaultBytes();
    bytes[126] = static_cast<char>(0xFF); // the fourteenth value becomes true
    bytes[127] = static_cast<char>(0xFF);
    // The eighth value has its tag at 70, so 72 and 73 are the low bytes of its number: 0x3A98
    // becomes 0x07D0.
    bytes[72] = static_cast<char>(0xD0); // 15000 -> 2000
    bytes[73] = 0x07;
    const ControlState state = ParseControlState(bytes);
    EXPECT_EQ(state.NetworkTimeoutMs(), 2000);
    EXPECT_EQ(state.values[13], StateValue(true));

    ControlState custom;
    custom.values[0] = QStringLiteral("Grüße");
    custom.SetNetworkTimeoutMs(1500);
    EXPECT_EQ(ParseControlState(SerializeControlState(custom)), custom);
}

TEST(ControlState, MalformedStreamsGiveTheDefaults) {
    const QByteArray good = ExpectedDefaultBytes();
    auto with = [&good](int at, unsigned char value) {
        QByteArray b = good;
        b[at] = static_cast<char>(value);
        return b;
    };
    // The first value has its tag at 16 and its count at 18; the count at 30 and the terminator at
    // 42 belong to "none". Each case breaks one rule and leaves the rest intact.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"short by one", good.left(141)},
        {"only the header", good.left(16)},
        {"overlong", good + QByteArray(1, '\0')},
        {"first word not 0", with(0, 1)},
        {"version not 768", with(4, 1)},
        {"wrong tag", with(16, 3)},
        {"odd text byte count", with(30, 9)},
        {"text byte count 0", with(18, 0)},
        {"text count past the end", with(18, 200)},
        {"text without terminator", with(42, 'x')},
    };
    for (const auto& c : cases) {
        const ControlState state = ParseControlState(c.bytes);
        EXPECT_EQ(state, ControlState{}) << c.name;
    }
    // A stored zero is well formed, yet it reads back as the default time-out.
    ControlState zeroTimeout;
    zeroTimeout.SetNetworkTimeoutMs(0);
    EXPECT_EQ(ParseControlState(SerializeControlState(zeroTimeout)).NetworkTimeoutMs(), 15000);
}
