/*
 * Maps a LOGFONTA to a QFont, reading the height as points whatever its sign: -12 and 12 both give
 * 12 points.
 */
#include "platform/imaging/caption_font.h"

#include <QStringList>

#include <QFontDatabase>
#include <QFontInfo>
#include <cstdint>

namespace qb::imaging {

std::optional<QFont> CaptionFont(const qb::text::LOGFONTA& logFont) {
    const std::int64_t height = logFont.lfHeight; // 64-bit: |INT32_MIN| fits
    const double points = static_cast<double>(height < 0 ? -height : height);
    if (points <= 0.0 || points > kMaxCaptionPoints)
        return std::nullopt;

    QFont font;
    const QString face = qb::text::FaceName(logFont);
    // Checked first because Qt would otherwise silently substitute a font of its own choice for a
    // missing face.
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
        font.setFamilies({face});
    } else {
        font.setFamilies({QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSizeF(points);
    // Weights collapse to two: 600 is drawn normal, 700 bold.
    font.setWeight(logFont.lfWeight >= qb::text::kFwBold ? QFont::Bold : QFont::Normal);
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    // An empty resolved family means that no font could be found at all.
    if (QFontInfo(font).family().isEmpty())
        return std::nullopt;
    return font;
}

} // namespace qb::imaging
