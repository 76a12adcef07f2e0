/*
 * Turns a LOGFONTA into the QFont a caption is drawn with, and remembers the last result.
 * KeptCaptionFont uses the comparison here to decide whether the conversion has to run again. The
 * comparison must therefore cover each field the conversion reads, or a changed field would leave
 * the old font in use.
 */
#include "platform/imaging/caption_font.h"

#include <QStringList>

#include <QFontDatabase>
#include <QFontInfo>
#include <cstdint>
#include <cstring>

namespace qb::imaging {

std::optional<QFont> CaptionFont(const qb::text::LOGFONTA& logFont) {
    const std::int64_t height = logFont.lfHeight; // 64-bit: |INT32_MIN| fits
    const double points = static_cast<double>(height < 0 ? -height : height);
    if (points <= 0.0 || points > kMaxCaptionPoints)
        return std::nullopt;

    QFont font;
    const QString face = qb::text::FaceName(logFont);
    // Without this check Qt would silently substitute a family of its own choosing for an unknown
    // name.
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
        font.setFamilies({face});
    } else {
        font.setFamilies({QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSizeF(points);
    font.setWeight(logFont.lfWeight >= qb::text::kFwBold ? QFont::Bold : QFont::Normal);
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (QFontInfo(font).family().isEmpty())
        return std::nullopt;
    return font;
}

bool SameCaptionFont(const qb::text::LOGFONTA& a, const qb::text::LOGFONTA& b) {
    // The sign of the height is dropped as in CaptionFont, so -12 and 12 compare equal.
    auto points = [](std::int64_t height) { return height < 0 ? -height : height; };
    return points(a.lfHeight) == points(b.lfHeight) &&
           (a.lfWeight >= qb::text::kFwBold) == (b.lfWeight >= qb::text::kFwBold) &&
           (a.lfItalic != 0) == (b.lfItalic != 0) && (a.lfUnderline != 0) == (b.lfUnderline != 0) &&
           (a.lfStrikeOut != 0) == (b.lfStrikeOut != 0) &&
           std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

const std::optional<QFont>& KeptCaptionFont::For(const qb::text::LOGFONTA& logFont) {
    // A failed conversion is remembered and counted too, so it is not tried again until the
    // description changes.
    if (!of_ || !SameCaptionFont(*of_, logFont)) {
        font_ = CaptionFont(logFont);
        of_ = logFont;
        ++made_;
    }
    return font_;
}

} // namespace qb::imaging
