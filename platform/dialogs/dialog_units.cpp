/*
 * Converts dialog units to pixels: a quarter of the font's base width across, an eighth of its
 * height down, rounded to the nearest pixel.
 */
#include "platform/dialogs/dialog_units.h"

#include <QFontMetrics>

namespace qb::dialogs {
namespace {

// Rounded du * base / divisor, as the platform's MulDiv does.
int Scale(int du, int base, int divisor) {
    // The product is widened so it cannot overflow. Halves round away from zero: 7 units at base 6
    // over 4 are 10.5 and give 11, and -7 gives -11.
    long long n = static_cast<long long>(du) * base;
    long long half = divisor / 2;
    return static_cast<int>(n >= 0 ? (n + half) / divisor : (n - half) / divisor);
}

} // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = metrics.horizontalAdvance(letters);
    // Halves the width per letter pair, rounding up: 364 pixels give 14, then 15 / 2 = 7.
    return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

int DialogUnitsToPixelsX(int du, BaseUnits units) {
    return Scale(du, units.x, 4);
}
int DialogUnitsToPixelsY(int du, BaseUnits units) {
    return Scale(du, units.y, 8);
}

QRect DialogUnitsToPixels(const QRect& du, BaseUnits units) {
    // Sizes are scaled apart from positions, so equal template widths stay equal in pixels.
    return QRect(DialogUnitsToPixelsX(du.x(), units), DialogUnitsToPixelsY(du.y(), units),
                 DialogUnitsToPixelsX(du.width(), units), DialogUnitsToPixelsY(du.height(), units));
}

} // namespace qb::dialogs
