#pragma once
#include <array>
#include <cstdint>

#include <QFont>
#include <QString>

namespace qb::text {

// The Windows logical-font record, kept byte for byte because it is stored as
// a 60-byte binary value and exchanged whole between windows.
struct LOGFONTA {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};

    bool operator==(const LOGFONTA&) const = default;
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA must keep the 60-byte layout");

constexpr int kLogFontSize = 60;
constexpr int kFwBold = 700;

// Little-endian serialisation, independent of the host's byte order.
std::array<std::uint8_t, kLogFontSize> LogFontToBytes(const LOGFONTA& font);
LOGFONTA LogFontFromBytes(const std::uint8_t* bytes); // reads exactly 60 bytes

QString FaceName(const LOGFONTA& font);
void SetFaceName(LOGFONTA& font, const QString& face); // cut to 31 bytes on a character boundary

// Screen font for a LOGFONTA: a negative height is the character height in
// pixels, a positive one the cell height, 0 the default size.
QFont QFontFromLogFont(const LOGFONTA& font);
// LOGFONTA describing a screen font, with the height as negative pixels.
LOGFONTA LogFontFromQFont(const QFont& font);

} // namespace qb::text
