/*
 * Converts between packed colour values and QColor; a QColor of another colour model becomes RGB
 * first, and its alpha is dropped.
 */
#include "platform/text/colorref.h"

namespace qb::text {

QColor OpaqueColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), 255);
}

COLORREF ColorRefFrom(const QColor& color) {
    QColor rgb = color.toRgb();
    return RGB(static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
               static_cast<std::uint8_t>(rgb.blue()));
}

} // namespace qb::text
