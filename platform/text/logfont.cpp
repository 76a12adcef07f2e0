/*
 * Moves a font between three forms: the LOGFONTA record, its 60 stored bytes and a QFont. The byte
 * functions write and read each field at the same fixed offset, so a record survives the round
 * trip. The QFont functions carry over only face, height, weight, italic, underline and strikeout;
 * the face passes through FaceName and SetFaceName, which treat the 32-byte array as
 * NUL-terminated UTF-8.
 */
#include "platform/text/logfont.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QStringList>

namespace qb::text {
namespace {

void PutInt32(std::uint8_t* out, std::int32_t v) {
    // Shifting an unsigned copy keeps negative values exact: -16 becomes F0 FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* in) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

} // namespace

std::array<std::uint8_t, kLogFontSize> LogFontToBytes(const LOGFONTA& f) {
    std::array<std::uint8_t, kLogFontSize> out{};
    PutInt32(&out[0], f.lfHeight);
    PutInt32(&out[4], f.lfWidth);
    PutInt32(&out[8], f.lfEscapement);
    PutInt32(&out[12], f.lfOrientation);
    PutInt32(&out[16], f.lfWeight);
    const std::uint8_t bytes[8] = {f.lfItalic,  f.lfUnderline,     f.lfStrikeOut,
                                   f.lfCharSet, f.lfOutPrecision,  f.lfClipPrecision,
                                   f.lfQuality, f.lfPitchAndFamily};
    // Eight one-byte fields fill offsets 20 to 27, so the face starts at 28 and ends the record at
    // 60.
    std::memcpy(&out[20], bytes, 8);
    std::memcpy(&out[28], f.lfFaceName, 32);
    return out;
}

LOGFONTA LogFontFromBytes(const std::uint8_t* in) {
    LOGFONTA f;
    f.lfHeight = GetInt32(in + 0);
    f.lfWidth = GetInt32(in + 4);
    f.lfEscapement = GetInt32(in + 8);
    f.lfOrientation = GetInt32(in + 12);
    f.lfWeight = GetInt32(in + 16);
    f.lfItalic = in[20];
    f.lfUnderline = in[21];
    f.lfStrikeOut = in[22];
    f.lfCharSet = in[23];
    f.lfOutPrecision = in[24];
    f.lfClipPrecision = in[25];
    f.lfQuality = in[26];
    f.lfPitchAndFamily = in[27];
    std::memcpy(f.lfFaceName, in + 28, 32);
    return f;
}

QString FaceName(const LOGFONTA& font) {
    // A face that fills all 32 bytes has no NUL; the search then stops at the array's end.
    const char* end = std::find(font.lfFaceName, font.lfFaceName + 32, '\0');
    return QString::fromUtf8(font.lfFaceName, end - font.lfFaceName);
}

void SetFaceName(LOGFONTA& font, const QString& face) {
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    QByteArray bytes;
    for (qsizetype i = 0; i < face.size();) {
        // Both halves of a surrogate pair are encoded together; neither is valid UTF-8 alone.
        qsizetype step = face[i].isHighSurrogate() && i + 1 < face.size() ? 2 : 1;
        QByteArray piece = face.mid(i, step).toUtf8();
        // Keeps at least one of the zeros set above as terminator. Sixteen two-byte letters would
        // need 32 bytes, so the last is dropped and 30 remain.
        if (bytes.size() + piece.size() > 31)
            break;
        bytes += piece;
        i += step;
    }
    std::memcpy(font.lfFaceName, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QFont QFontFromLogFont(const LOGFONTA& lf) {
    QFont font;
    QString face = FaceName(lf);
    if (!face.isEmpty())
        font.setFamilies({face});
    // 64-bit: a stored height may be any 32-bit value, INT32_MIN included.
    const std::int64_t height = lf.lfHeight;
    if (height != 0) {
        // -16 gives 16 pixels and a cell of 20 also gives 16; a cell of 1 would come out as 0 and
        // is raised to 1.
        const std::int64_t pixels =
            height < 0 ? -height
                       : std::max<std::int64_t>(1, height * 4 / 5); // cell includes leading
        font.setPixelSize(
            static_cast<int>(std::min<std::int64_t>(pixels, std::numeric_limits<int>::max())));
    }
    // Zero or less counts as no weight chosen and gives 400, normal; 1200 is cut to 1000, the most
    // Qt accepts.
    int weight = lf.lfWeight <= 0 ? 400 : std::clamp(static_cast<int>(lf.lfWeight), 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

LOGFONTA LogFontFromQFont(const QFont& font) {
    LOGFONTA lf;
    int pixels = font.pixelSize();
    // A font sized in points reports -1 pixels. At 96 pixels to the inch, 11 points make 14.67,
    // rounded to 15.
    if (pixels <= 0)
        pixels = static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    lf.lfHeight = -pixels;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    SetFaceName(lf, font.family());
    return lf;
}

} // namespace qb::text
