#pragma once
#include <array>
#include <cstdint>

#include <QColor>
#include <QFont>
#include <QString>

namespace qb::dialogs {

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

// Windows colour value: red in the lowest byte, then green, then blue; top byte 0.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GetGValue(COLORREF c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t GetBValue(COLORREF c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}
QColor OpaqueColor(COLORREF c); // alpha 255
COLORREF ColorRefFrom(const QColor& color);

} // namespace qb::dialogs
