/*
 * Checks that the picture size a video stream announces can be read from its parameter sets alone,
 * for H.264 and H.265. AnnexB joins hex-written units into a byte stream, and SizeOf passes that
 * to AnnouncedPictureSize, which gives a size or nothing. One test lists streams with a known
 * size, the other input that must yield none.
 */
#include "platform/media/parameter_sets.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace qb::media;

namespace {

// NAL units given in hex, each after a four-byte start code.
QByteArray AnnexB(std::initializer_list<const char*> units) {
    QByteArray out;
    for (const char* unit : units)
        out += QByteArray::fromHex("00000001") + QByteArray::fromHex(unit);
    return out;
}

std::optional<PixelSize> SizeOf(VideoCoding coding, const QByteArray& bytes) {
    // QByteArray holds plain char, while the parser reads unsigned bytes; the cast changes the
    // view and copies nothing.
    return AnnouncedPictureSize(coding, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()));
}

// As x264, x265 and the crafted test camera write them.
constexpr const char* kBaseline320x180 = "6742c014da05067e7c05a8303035280000030008000003019478a155";
constexpr const char* kHigh320x180 = "67640014acb40a0cfcf80b5060606a5000000300100000030328f142aa";
constexpr const char* kHigh422_320x180 =
    "677a000cbcb40a0cfc6e02d4181819000003000100000300328f142aa0";
constexpr const char* kH265Vps = "40010c01ffff01600000030090000003000003003cba0240";
constexpr const char* kH265Sps320x180 =
    "42010101600000030090000003000003003ca00a080c1f3e5ba4a4c2fff000100016a0c0c0c080000003008000"
    "000c84";
constexpr const char* kPps = "68ce3c80";
constexpr const char* kIdr = "658884a5a5a5a5a5a5a5a5a8";

} // namespace

TEST(ParameterSets, ReadsTheAnnouncedSizeWithItsCropping) {
    // Cropping matters because H.264 codes whole macroblocks of 16 rows: 180 rows are stored as
    // 192 with 12 cropped, and 1080 as 1088 with 8 cropped. A reader that ignored it would report
    // the larger heights.
    const struct {
        VideoCoding coding;
        QByteArray bytes;
        PixelSize size;
    } cases[] = {
        {VideoCoding::H264, AnnexB({kBaseline320x180, kPps, kIdr}), {320, 180}},
        {VideoCoding::H264, AnnexB({kHigh320x180, kPps}), {320, 180}},
        {VideoCoding::H264, AnnexB({kHigh422_320x180}), {320, 180}},
        {VideoCoding::H264, AnnexB({"67420033da001000008019"}), {16384, 16384}},
        {VideoCoding::H264, AnnexB({"67420033da002000040190"}), {8192, 8192}},
        {VideoCoding::H264, AnnexB({"67420033da01e0089f95"}), {1920, 1080}},
        {VideoCoding::H265, AnnexB({kH265Vps, kH265Sps320x180, "4401c0718312"}), {320, 180}},
        // Three-byte start codes and the largest of two sets.
        {VideoCoding::H264,
         QByteArray::fromHex("000001") + QByteArray::fromHex(kHigh320x180) +
             QByteArray::fromHex("000001") + QByteArray::fromHex("67420033da002000040190"),
         {8192, 8192}},
    };
    for (const auto& c : cases) {
        // The cases have no names, so the bytes in hex tell which one failed.
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const auto size = SizeOf(c.coding, c.bytes);
        // Must stop the test here, as reading an empty optional below would be undefined.
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, c.size);
    }
}

TEST(ParameterSets, ReadsNoSizeFromWhatIsNoParameterSet) {
    // Damaged or foreign input has to end in an empty result, not in a guessed size or a read past
    // the end of the bytes.
    const struct {
        VideoCoding coding;
        QByteArray bytes;
    } cases[] = {
        {VideoCoding::H264, {}},
        {VideoCoding::H264, AnnexB({kPps, kIdr})},
        {VideoCoding::H264, QByteArray::fromHex(kHigh320x180)}, // no start code
        {VideoCoding::H264, AnnexB({"6764"})},                  // cut short
        {VideoCoding::H264, AnnexB({"67640014"})},
        // After the first picture, no parameter set counts.
        {VideoCoding::H264, AnnexB({kIdr, "67420033da001000008019"})},
        // An H.265 set read as H.264 and the other way round.
        {VideoCoding::H264, AnnexB({kH265Sps320x180})},
        {VideoCoding::H265, AnnexB({kHigh320x180})},
        // A code of more than 32 bits.
        {VideoCoding::H264, AnnexB({"674200330000000001"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_FALSE(SizeOf(c.coding, c.bytes).has_value());
    }
    // Called directly because SizeOf cannot produce this: constData() gives a valid pointer even
    // for an empty array. The length of 10 means that the null pointer itself has to be noticed.
    EXPECT_FALSE(AnnouncedPictureSize(VideoCoding::H264, nullptr, 10).has_value());
}
